/**
 * The scrolling list of an open conversation. It stays at the newest message while the reader
 * is there, keeps its place when older history is added above, and shows agents' replies being
 * written and who is typing below the last message.
 */
import { MessageSquareDashed } from 'lucide-react';
import { useLayoutEffect, useMemo, useRef } from 'react';
import type { ConversationViewState, Message } from '../stores';
import { EmptyState } from '../ui/EmptyState';
import type { StreamMap } from './agentStreams';
import { MessageItem } from './MessageItem';
import { messageRows } from './messageLayout';
import { readersAt } from './readers';
import { typingLine, type Typist } from './typing';

/** Closer than this to the bottom counts as reading the newest messages. */
const NEAR_BOTTOM_PX = 120;

interface MessageListProps {
  me: string;
  state: ConversationViewState;
  streams: StreamMap;
  typists: Typist[];
  names: ReadonlyMap<string, string>;
  onReply(message: Message): void;
  onRetry(id: string): void;
  onRemove(id: string): void;
  onLoadOlder(): void;
  onFillGap(before: number): void;
}

function useStickyScroll(messages: readonly Message[], extra: number) {
  const box = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  const firstId = useRef<string | null>(null);
  const lastHeight = useRef(0);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const first = messages[0]?.id ?? null;
    const olderAdded = firstId.current !== null && first !== firstId.current && messages.some((m) => m.id === firstId.current);
    if (olderAdded && !atBottom.current) el.scrollTop += el.scrollHeight - lastHeight.current;
    else if (atBottom.current) el.scrollTop = el.scrollHeight;
    firstId.current = first;
    lastHeight.current = el.scrollHeight;
  }, [messages, extra]);

  const onScroll = () => {
    const el = box.current;
    if (!el) return;
    atBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight < NEAR_BOTTOM_PX;
    lastHeight.current = el.scrollHeight;
  };
  return { box, onScroll };
}

export function MessageList({ me, state, streams, typists, names, onReply, onRetry, onRemove, onLoadOlder, onFillGap }: MessageListProps) {
  const { messages, status, hasMore, error, olderError, reads, gaps, gapError } = state;
  const rows = useMemo(() => messageRows(messages, Date.now(), new Set(gaps.map((g) => g.before))), [messages, gaps]);
  const readers = useMemo(() => readersAt(messages, reads, me), [messages, reads, me]);
  const { box, onScroll } = useStickyScroll(messages, streams.size + typists.length);
  const typing = typingLine(typists);

  return (
    <div className="message-scroller" ref={box} onScroll={onScroll} tabIndex={0} aria-label="Messages">
      {hasMore && (
        <div className="older">
          <button type="button" className="link-button" onClick={onLoadOlder}>
            Show older messages
          </button>
          {olderError && <span className="error-text">{olderError}</span>}
        </div>
      )}
      {status === 'loading' && messages.length === 0 && <p className="message-list-note">Loading messages…</p>}
      {error && (
        <p className="conversation-error" role="alert">
          {error}
        </p>
      )}
      {status === 'ready' && messages.length === 0 && <EmptyState icon={<MessageSquareDashed size={22} />} title="No messages yet. Say hello." />}
      <ol className="messages" aria-live="polite" aria-relevant="additions">
        {rows.map((row) =>
          row.kind === 'day' ? (
            <li key={row.key} className="day-separator" role="separator">
              <span>{row.label}</span>
            </li>
          ) : row.kind === 'gap' ? (
            <li key={row.key} className="older history-gap">
              <button type="button" className="link-button" onClick={() => onFillGap(row.before)}>
                Show earlier messages
              </button>
              {gapError && <span className="error-text">{gapError}</span>}
            </li>
          ) : (
            <MessageItem
              key={row.key}
              message={row.message}
              startsRun={row.startsRun}
              own={row.message.author_id === me}
              readers={(readers.get(row.message.id) ?? []).map((id) => (names.get(id) ?? 'Someone').split(' ')[0]!)}
              onReply={onReply}
              onRetry={onRetry}
              onRemove={onRemove}
            />
          ),
        )}
        {[...streams.values()].map((stream) => (
          <li key={`stream-${stream.streamId}`} className="message starts-run provisional" aria-busy="true">
            <div className="message-gutter" />
            <div className="message-main">
              <div className="message-head">
                <span className="message-author">{stream.authorName}</span>
                <span className="agent-tag">Agent</span>
              </div>
              {stream.steps.length > 0 && <p className="agent-steps">{stream.steps[stream.steps.length - 1]}</p>}
              <p className="message-body">{stream.text || 'Thinking…'}</p>
            </div>
          </li>
        ))}
      </ol>
      <p className="typing-line" aria-live="polite">
        {typing}
      </p>
    </div>
  );
}
