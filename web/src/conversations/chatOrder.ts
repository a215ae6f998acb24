/**
 * Which chats to put in front when there is room for only a few (the workspace home, the quick
 * switcher before anything is typed): those with unread messages, then the most recently active.
 */
import type { ChatSummary } from './chatRecords';

/** What the order reads of a chat (or of anything else listed beside chats). */
export interface Activity {
  unread: number;
  /** When it was last active, in ms since the epoch; null when unknown (no message yet). */
  at: number | null;
}

/** Unread before read; within each, the later activity first; unknown activity last. Ties keep their order. */
export function compareActivity(a: Activity, b: Activity): number {
  const unread = Number(b.unread > 0) - Number(a.unread > 0);
  if (unread !== 0) return unread;
  if (a.at === b.at) return 0;
  if (a.at === null) return 1;
  if (b.at === null) return -1;
  return b.at - a.at;
}

export function chatActivity(chat: ChatSummary): Activity {
  const at = Date.parse(chat.last_message?.created_at ?? '');
  return { unread: chat.unread_count, at: Number.isFinite(at) ? at : null };
}

/** The chats by `compareActivity`, the service's order kept among equals. */
export function chatsByActivity(chats: readonly ChatSummary[]): ChatSummary[] {
  return chats
    .map((chat) => ({ chat, activity: chatActivity(chat) }))
    .sort((a, b) => compareActivity(a.activity, b.activity))
    .map((entry) => entry.chat);
}
