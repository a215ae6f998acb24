/**
 * The chat list as the service answers it (`GET /projects/<short id>/conversations`), read
 * defensively: a record without an id or a known kind is left out rather than breaking the list.
 */
import type { Message } from '../stores';

export type ChatKind = 'project' | 'group' | 'direct';

export interface ChatMember {
  id: string;
  name: string;
  avatar_url: string | null;
}

export interface ChatSummary {
  id: string;
  project_id: string;
  kind: ChatKind;
  name: string;
  members: ChatMember[];
  unread_count: number;
  last_message: Message | null;
}

export interface ChatSections {
  team: ChatSummary[];
  groups: ChatSummary[];
  direct: ChatSummary[];
}

const KINDS = new Set<ChatKind>(['project', 'group', 'direct']);

const isRecord = (value: unknown): value is Record<string, unknown> => !!value && typeof value === 'object' && !Array.isArray(value);

function membersOf(value: unknown): ChatMember[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isRecord).flatMap((m) =>
    typeof m.id === 'string' ? [{ id: m.id, name: typeof m.name === 'string' ? m.name : '', avatar_url: typeof m.avatar_url === 'string' ? m.avatar_url : null }] : [],
  );
}

function chatOf(value: unknown): ChatSummary | null {
  if (!isRecord(value) || typeof value.id !== 'string' || !KINDS.has(value.kind as ChatKind)) return null;
  const unread = typeof value.unread_count === 'number' && Number.isFinite(value.unread_count) && value.unread_count > 0 ? Math.floor(value.unread_count) : 0;
  const last = isRecord(value.last_message) && typeof value.last_message.id === 'string' ? (value.last_message as unknown as Message) : null;
  return {
    id: value.id,
    project_id: typeof value.project_id === 'string' ? value.project_id : '',
    kind: value.kind as ChatKind,
    name: typeof value.name === 'string' && value.name.trim() !== '' ? value.name : 'Untitled chat',
    members: membersOf(value.members),
    unread_count: unread,
    last_message: last,
  };
}

/** The chats of a list answer (or a stored snapshot of one), in the service's order. */
export function chatsOf(snapshot: unknown): ChatSummary[] {
  if (!isRecord(snapshot) || !Array.isArray(snapshot.conversations)) return [];
  return snapshot.conversations.map(chatOf).filter((c): c is ChatSummary => c !== null);
}

/** Team chat first, then groups, then direct messages; each keeps the service's order. */
export function sectionsOf(chats: readonly ChatSummary[]): ChatSections {
  return {
    team: chats.filter((c) => c.kind === 'project'),
    groups: chats.filter((c) => c.kind === 'group'),
    direct: chats.filter((c) => c.kind === 'direct'),
  };
}

/** The other person of a direct chat (null when the record does not say who). */
export function directPeer(chat: ChatSummary, me: string): ChatMember | null {
  if (chat.kind !== 'direct') return null;
  return chat.members.find((m) => m.id !== me) ?? null;
}

/** One line under the chat's name: who wrote last and what. */
export function lastLine(chat: ChatSummary, me: string): string {
  const last = chat.last_message;
  if (!last) return 'No messages yet';
  if (last.deleted_at) return 'Message deleted';
  const text = last.body.trim() !== '' ? last.body.replace(/\s+/g, ' ').trim() : (last.attachments?.length ?? 0) > 0 ? 'Sent a file' : '';
  const who = last.author_id === me ? 'You' : chat.kind === 'direct' ? '' : (last.author_name ?? '').split(' ')[0] ?? '';
  return who ? `${who}: ${text}` : text;
}
