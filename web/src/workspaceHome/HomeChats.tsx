/**
 * The home's chats card: unread chats first, then the most recent, each opening its
 * conversation (inside the same Space); the whole list is one "Open chat" away.
 */
import { useMemo, type ReactNode } from 'react';
import { Link, useLocation } from 'react-router';
import { scopeQuery } from '../workspaces/sections';
import { shortIdOfRef } from '../workspaces/workspaceRef';
import { SECTION_ICONS } from '../workspaces/sectionIcons';
import { chatsByActivity } from '../conversations/chatOrder';
import { directPeer, lastLine, type ChatSummary } from '../conversations/chatRecords';
import { useChatList } from '../conversations/useChatList';
import { useChatRealtime } from '../conversations/useRealtimeEvents';
import { Avatar } from '../ui/Avatar';
import { HomeCard, HomeCardNote } from './HomeCard';
import { HOME_CHAT_LIMIT } from './homeRules';

function HomeChatRow({ chat, me, href }: { chat: ChatSummary; me: string; href: string }) {
  const peer = directPeer(chat, me);
  const name = peer?.name || chat.name;
  const unread = chat.unread_count;
  return (
    <li>
      <Link to={href} className={unread > 0 ? 'home-chat unread' : 'home-chat'} aria-label={unread > 0 ? `${name}, ${unread} unread` : name} data-chat-id={chat.id}>
        <Avatar name={name} url={peer?.avatar_url ?? null} size="md" />
        <span className="home-chat-text">
          <span className="home-chat-name">{name}</span>
          <span className="home-chat-last">{lastLine(chat, me)}</span>
        </span>
        {unread > 0 && (
          <span className="badge" aria-hidden="true">
            {unread > 99 ? '99+' : unread}
          </span>
        )}
      </Link>
    </li>
  );
}

function ChatsCard({ children, chatHref }: { children: ReactNode; chatHref?: string }) {
  return (
    <HomeCard icon={SECTION_ICONS.chat} title="Chats" wide action={chatHref && <Link to={chatHref}>Open chat</Link>}>
      {children}
    </HomeCard>
  );
}

export function HomeChats({ me, routeRef }: { me: string; routeRef: string }) {
  const { search } = useLocation();
  const scope = new URLSearchParams(search).get('scope');
  const realtime = useChatRealtime();
  const list = useChatList({ account: me, project: shortIdOfRef(routeRef), scope, subscribe: realtime.subscribe });
  const shown = useMemo(() => chatsByActivity(list.chats ?? []).slice(0, HOME_CHAT_LIMIT), [list.chats]);
  const query = scopeQuery(search);
  const hrefOf = (id: string) => `/p/${routeRef}/chat/${encodeURIComponent(id)}${query}`;
  return (
    <ChatsCard chatHref={`/p/${routeRef}/chat${query}`}>
      {list.error && (
        <p className="home-card-note" role="status">
          {list.error}{' '}
          <button type="button" className="link-button" onClick={() => void list.reload()}>
            Try again
          </button>
        </p>
      )}
      {list.chats === null && !list.error && <HomeCardNote>Loading chats…</HomeCardNote>}
      {list.chats !== null && list.chats.length === 0 && <HomeCardNote>No chats here yet.</HomeCardNote>}
      {shown.length > 0 && (
        <ul className="home-chats" aria-label="Chats">
          {shown.map((chat) => (
            <HomeChatRow key={chat.id} chat={chat} me={me} href={hrefOf(chat.id)} />
          ))}
        </ul>
      )}
    </ChatsCard>
  );
}

/** A visitor who is not signed in sees that the chats are there once they sign in. */
export function SignedOutChats() {
  const { pathname, search } = useLocation();
  const next = encodeURIComponent(`${pathname}${search}`);
  return (
    <ChatsCard>
      <HomeCardNote>
        <Link to={`/signin?next=${next}`}>Sign in</Link> to see this workspace's chats.
      </HomeCardNote>
    </ChatsCard>
  );
}
