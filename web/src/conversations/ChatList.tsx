/** The chat list: team chat, groups and direct messages, with unread counts and who is online. */
import type { ReactNode } from 'react';
import { NavLink } from 'react-router';
import { Avatar } from '../ui/Avatar';
import { directPeer, lastLine, sectionsOf, type ChatSummary } from './chatRecords';
import { chatTimeLabel } from './messageLayout';

interface ChatListProps {
  me: string;
  chats: ChatSummary[] | null;
  error: string | null;
  selected: string | null;
  hrefOf(id: string): string;
  online: readonly string[];
  workspaceName: string | null;
  onRetry(): void;
  /** Buttons beside the list's title (New message). */
  actions?: ReactNode;
}

function ChatRow({ chat, me, href, online, open }: { chat: ChatSummary; me: string; href: string; online: ReadonlySet<string>; open: boolean }) {
  const peer = directPeer(chat, me);
  // The open chat is being read: its count would only lag behind the read mark being saved.
  const unread = open ? 0 : chat.unread_count;
  const peerOnline = peer ? online.has(peer.id) : false;
  const label = [chat.name, peerOnline ? 'online' : '', unread > 0 ? `${unread} unread` : ''].filter(Boolean).join(', ');
  const lastAt = chat.last_message?.created_at ?? null;
  return (
    <li>
      <NavLink to={href} className={unread > 0 ? 'chat-row unread' : 'chat-row'} aria-label={label} data-chat-id={chat.id}>
        <Avatar name={peer?.name ?? chat.name} url={peer?.avatar_url ?? null} online={peer ? peerOnline : undefined} size="lg" square={chat.kind !== 'direct'} />
        <span className="chat-row-text">
          <span className="chat-row-line">
            <span className="chat-row-name">{chat.name}</span>
            {lastAt && (
              <time className="chat-row-time" dateTime={lastAt}>
                {chatTimeLabel(lastAt, Date.now())}
              </time>
            )}
          </span>
          <span className="chat-row-line">
            <span className="chat-row-last">{lastLine(chat, me)}</span>
            {unread > 0 && (
              <span className="unread-count badge" aria-hidden="true">
                {unread > 99 ? '99+' : unread}
              </span>
            )}
          </span>
        </span>
      </NavLink>
    </li>
  );
}

function Section({ title, chats, props, online }: { title: string; chats: ChatSummary[]; props: ChatListProps; online: ReadonlySet<string> }) {
  if (chats.length === 0) return null;
  return (
    <section className="chat-section" aria-label={title}>
      <h2>{title}</h2>
      <ul>
        {chats.map((chat) => (
          <ChatRow key={chat.id} chat={chat} me={props.me} href={props.hrefOf(chat.id)} online={online} open={chat.id === props.selected} />
        ))}
      </ul>
    </section>
  );
}

export function ChatList(props: ChatListProps) {
  const { chats, error, workspaceName, onRetry } = props;
  const online = new Set(props.online);
  const sections = sectionsOf(chats ?? []);
  return (
    <nav className="chat-list" aria-label="Chats">
      <header className="chat-list-head">
        <h1>{workspaceName ? `${workspaceName} chat` : 'Chat'}</h1>
        {props.actions && <div className="chat-list-actions">{props.actions}</div>}
      </header>
      {error && (
        <p className="chat-list-error" role="status">
          {error}{' '}
          <button type="button" className="link-button" onClick={onRetry}>
            Try again
          </button>
        </p>
      )}
      {chats === null && !error && <p className="chat-list-note">Loading chats…</p>}
      {chats !== null && chats.length === 0 && <p className="chat-list-note">No chats here yet.</p>}
      <Section title="Team chat" chats={sections.team} props={props} online={online} />
      <Section title="Groups" chats={sections.groups} props={props} online={online} />
      <Section title="Direct messages" chats={sections.direct} props={props} online={online} />
    </nav>
  );
}
