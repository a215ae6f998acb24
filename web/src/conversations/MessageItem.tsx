/** One message: author and time where a run begins, the quoted reply, text, files and state. */
import { Reply } from 'lucide-react';
import { memo } from 'react';
import { UNSENT_TEXTS, type Message } from '../stores';
import { Avatar } from '../ui/Avatar';
import { AttachmentView } from './AttachmentView';
import { timeLabel } from './messageLayout';

interface MessageItemProps {
  message: Message;
  startsRun: boolean;
  own: boolean;
  readers: string[];
  onReply(message: Message): void;
  onRetry(id: string): void;
  onRemove(id: string): void;
}

function Quote({ message }: { message: Message }) {
  if (!message.reply_to) return null;
  const text = message.reply_deleted ? 'Message deleted' : message.reply_body || '';
  return (
    <blockquote className="reply-quote">
      {message.reply_author && <span className="reply-author">{message.reply_author}</span>}
      <span className="reply-text">{text}</span>
    </blockquote>
  );
}

function PendingState({ message, onRetry, onRemove }: Pick<MessageItemProps, 'message' | 'onRetry' | 'onRemove'>) {
  if (message.status === 'sending') return <span className="message-state">Sending…</span>;
  return (
    <span className="message-state failed" role="status">
      {UNSENT_TEXTS.status}{' '}
      <button type="button" className="link-button" onClick={() => onRetry(message.id)}>
        {UNSENT_TEXTS.retry}
      </button>{' '}
      <button type="button" className="link-button" onClick={() => onRemove(message.id)}>
        {UNSENT_TEXTS.remove}
      </button>
    </span>
  );
}

function MessageItemView({ message, startsRun, own, readers, onReply, onRetry, onRemove }: MessageItemProps) {
  const deleted = Boolean(message.deleted_at);
  const name = message.author_name || (own ? 'You' : 'Someone');
  const classes = ['message', startsRun ? 'starts-run' : '', own ? 'own' : '', message.status ? `pending ${message.status}` : '', deleted ? 'deleted' : '']
    .filter(Boolean)
    .join(' ');
  return (
    <li className={classes} data-message-id={message.id} data-seq={message.status ? undefined : message.seq}>
      <div className="message-gutter">
        {startsRun ? (
          <Avatar name={name} url={message.author_avatar ?? null} size="lg" />
        ) : (
          <time className="message-side-time" dateTime={message.created_at} aria-hidden="true">
            {timeLabel(message.created_at)}
          </time>
        )}
      </div>
      <div className="message-main">
        {startsRun && (
          <div className="message-head">
            <span className="message-author">{name}</span>
            {message.author_kind === 'agent' && <span className="agent-tag">Agent</span>}
            <time dateTime={message.created_at}>{timeLabel(message.created_at)}</time>
          </div>
        )}
        <Quote message={message} />
        {deleted ? (
          <p className="message-body muted">This message was deleted.</p>
        ) : (
          message.body !== '' && <p className="message-body">{message.body}</p>
        )}
        {!deleted && (message.attachments?.length ?? 0) > 0 && (
          <div className="attachments">
            {message.attachments!.map((a) => (
              <AttachmentView key={a.id} attachment={a} />
            ))}
          </div>
        )}
        {message.edited_at && !deleted && <span className="message-state">(edited)</span>}
        {message.status && <PendingState message={message} onRetry={onRetry} onRemove={onRemove} />}
        {readers.length > 0 && <span className="read-by">Seen by {readers.join(', ')}</span>}
      </div>
      {!message.status && !deleted && (
        // Room for the other message actions (reactions, edit, pin, forward) beside Reply.
        <div className="message-actions">
          <button type="button" className="ghost btn-small" aria-label={`Reply to ${name}`} onClick={() => onReply(message)}>
            <Reply size={15} aria-hidden="true" />
            Reply
          </button>
        </div>
      )}
    </li>
  );
}

export const MessageItem = memo(MessageItemView);
