/**
 * The workspace's chat tab: the chat list beside the open conversation (or a prompt to pick
 * one). Alt+Up and Alt+Down move to the previous and next chat from anywhere in the tab.
 */
import { MessagesSquare } from 'lucide-react';
import { useCallback, useMemo, type KeyboardEvent } from 'react';
import { Outlet, useLocation, useNavigate, useOutletContext, useParams } from 'react-router';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { shortIdOfRef } from '../workspaces/workspaceRef';
import { useSession } from '../session/SessionProvider';
import type { MeRecord } from '../session/sessionTypes';
import { EmptyState } from '../ui/EmptyState';
import { ChatList } from './ChatList';
import { NewMessageButton } from './NewMessageDialog';
import { sectionsOf, type ChatSummary } from './chatRecords';
import { useChatList } from './useChatList';
import { useChatRealtime, type ChatRealtime } from './useRealtimeEvents';
import './conversations.css';

/** What the open conversation reads from the tab. */
export interface ChatTabContext {
  me: MeRecord;
  chat: ChatSummary | null;
  realtime: ChatRealtime;
  /** The workspace id whose online set the presence dots read. */
  workspaceId: string | null;
  /** The workspace's short id and the Space scope of the address, for chat changes. */
  project: string;
  scope: string | null;
  /** Reads the chat list again (after members changed). */
  reloadChats(): Promise<void>;
}

export function useChatTab(): ChatTabContext {
  return useOutletContext<ChatTabContext>();
}

function SignedOutChat() {
  return (
    <section className="not-built" data-page="chat">
      <EmptyState icon={<MessagesSquare size={22} />} title="Chat" level={1}>
        <p>Sign in to see this workspace's chats.</p>
      </EmptyState>
    </section>
  );
}

export function ChatTab() {
  const { state } = useSession();
  if (state.status !== 'signedIn') return <SignedOutChat />;
  return <SignedInChatTab me={state.me} />;
}

function SignedInChatTab({ me }: { me: MeRecord }) {
  const workspace = useOutletContext<WorkspaceSummary | null>();
  const { ref = '', cid } = useParams();
  const { search } = useLocation();
  const navigate = useNavigate();
  const scope = new URLSearchParams(search).get('scope');
  const realtime = useChatRealtime();
  const project = shortIdOfRef(ref);
  const list = useChatList({ account: me.id, project, scope, subscribe: realtime.subscribe });
  const chats = useMemo(() => list.chats ?? [], [list.chats]);
  const ordered = useMemo(() => {
    const s = sectionsOf(chats);
    return [...s.team, ...s.groups, ...s.direct];
  }, [chats]);
  const chat = ordered.find((c) => c.id === cid) ?? null;
  const workspaceId = workspace?.id ?? chat?.project_id ?? ordered[0]?.project_id ?? null;
  const hrefOf = useCallback((id: string) => `/p/${ref}/chat/${encodeURIComponent(id)}${search}`, [ref, search]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!event.altKey || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') || ordered.length === 0) return;
    // Keys typed in the tab's dialogs reach here through their portals; they stay with the dialog.
    if (!event.currentTarget.contains(event.target as Node)) return;
    event.preventDefault();
    const at = ordered.findIndex((c) => c.id === cid);
    const step = event.key === 'ArrowDown' ? 1 : -1;
    const next = at < 0 ? (step > 0 ? 0 : ordered.length - 1) : Math.min(ordered.length - 1, Math.max(0, at + step));
    navigate(hrefOf(ordered[next]!.id));
  };

  const online = workspaceId ? realtime.onlineIn(workspaceId) : [];
  // A new chat is in the list before it opens, so its pane has a name and members at once.
  const openStarted = async (id: string) => {
    await list.reload();
    await navigate(hrefOf(id));
  };

  const context: ChatTabContext = { me, chat, realtime, workspaceId, project, scope, reloadChats: list.reload };
  return (
    <div className="chat-tab" data-page={cid ? 'conversation' : 'chat'} onKeyDown={onKeyDown}>
      <ChatList
        me={me.id}
        chats={list.chats}
        error={list.error}
        selected={cid ?? null}
        hrefOf={hrefOf}
        online={online}
        workspaceName={workspace?.name ?? null}
        onRetry={() => void list.reload()}
        actions={<NewMessageButton me={me.id} project={project} scope={scope} online={new Set(online)} onStarted={openStarted} />}
      />
      <div className="chat-pane">
        <Outlet context={context} />
      </div>
    </div>
  );
}

/** The pane when no conversation is open. */
export function NoConversation() {
  return (
    <div className="chat-empty">
      <EmptyState icon={<MessagesSquare size={22} />} title="No chat open">
        <p>Pick a chat to read and write messages.</p>
        <p className="chat-hint">
          <kbd>Alt+↑</kbd> and <kbd>Alt+↓</kbd> move between chats.
        </p>
      </EmptyState>
    </div>
  );
}
