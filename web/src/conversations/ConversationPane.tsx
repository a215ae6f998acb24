/** The open conversation: its header, the message list and the composer. */
import { LogOut } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useParams } from 'react-router';
import type { Message } from '../stores';
import { EmptyState } from '../ui/EmptyState';
import { Composer } from './Composer';
import { MembersPanel } from './MembersPanel';
import { MessageList } from './MessageList';
import { RemoveUnsentDialog } from './RemoveUnsentDialog';
import { useChatTab, type ChatTabContext } from './ChatTab';
import { useLiveConversation } from './useLiveConversation';

export function ConversationPane() {
  const { cid = '' } = useParams();
  // A new conversation gets fresh state throughout (reply target, dialogs, scroll position).
  return <OpenConversation key={cid} cid={cid} />;
}

/** One conversation; outside the chat tab (a meeting's chat) the caller hands in what the tab would. */
export function OpenConversation({ cid, tab }: { cid: string; tab?: ChatTabContext }) {
  const fromTab = useChatTab();
  const { me, chat, realtime, workspaceId, project, scope, reloadChats } = tab ?? fromTab;
  const author = useMemo(() => ({ id: me.id, name: me.name, avatar_url: me.avatar_url ?? null }), [me.id, me.name, me.avatar_url]);
  const { state, view, typists, streams } = useLiveConversation({ account: me.id, cid, author, subscribe: realtime.subscribe });
  const [replyTo, setReplyTo] = useState<Message | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);

  const names = useMemo(() => new Map((chat?.members ?? []).map((m) => [m.id, m.name])), [chat]);
  const online = workspaceId ? new Set(realtime.onlineIn(workspaceId)) : new Set<string>();

  if (state.left) {
    return (
      <div className="chat-empty" role="status">
        <EmptyState icon={<LogOut size={22} />} title="You left this chat." />
      </div>
    );
  }

  return (
    <section className="conversation" aria-label={chat?.name ?? 'Conversation'}>
      <header className="conversation-head">
        <h2>{chat?.name ?? 'Chat'}</h2>
        {!realtime.connected && (
          <span className="connection-note" role="status">
            Connecting…
          </span>
        )}
        {chat && (
          <div className="conversation-actions">
            <MembersPanel chat={chat} me={me.id} online={online} project={project} scope={scope} onMembersChanged={reloadChats} />
          </div>
        )}
      </header>
      <MessageList
        me={me.id}
        state={state}
        streams={streams}
        typists={typists}
        names={names}
        onReply={setReplyTo}
        onRetry={(id) => void view.retry(id)}
        onRemove={setRemoving}
        onLoadOlder={() => void view.loadOlder()}
        onFillGap={(before) => void view.fillGap(before)}
      />
      <Composer
        key={cid}
        cid={cid}
        replyTo={replyTo}
        onCancelReply={() => setReplyTo(null)}
        onTyping={() => realtime.typing(cid)}
        send={async (draft) => {
          setReplyTo(null);
          return view.send(draft);
        }}
        restoreReply={setReplyTo}
      />
      {removing && (
        <RemoveUnsentDialog
          onCancel={() => setRemoving(null)}
          onConfirm={async () => {
            const id = removing;
            setRemoving(null);
            await view.removeUnsent(id);
          }}
        />
      )}
    </section>
  );
}
