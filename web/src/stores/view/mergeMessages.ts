/** How an open conversation's shown list takes in messages from every source. */
import { hasRealSeq, isMessageLike, isPending, type Message } from '../messageTypes';

/** Sorted by seq, and by creation time for equal seqs (pending messages share the top seq). */
export function compareMessages(a: Message, b: Message): number {
  return a.seq - b.seq || String(a.created_at).localeCompare(String(b.created_at));
}

/**
 * Merges incoming messages of conversation `cid` into the shown list by id: an incoming copy
 * replaces the shown one, except that a pending copy never replaces the service's (a late outbox
 * read or a failed resend must not hide a delivered message). Messages of other conversations
 * and malformed values are ignored.
 */
export function mergeMessages(shown: Message[], incoming: unknown[], cid: string): Message[] {
  const byId = new Map(shown.map((m) => [m.id, m]));
  let changed = false;
  for (const value of incoming) {
    if (!isMessageLike(value) || value.conversation_id !== cid || typeof value.seq !== 'number') continue;
    const current = byId.get(value.id);
    if (current && hasRealSeq(current) && isPending(value)) continue;
    byId.set(value.id, value);
    changed = true;
  }
  return changed ? [...byId.values()].sort(compareMessages) : shown;
}

/** Merges answered fields (receipts) into the shown messages they name; unknown ids are ignored. */
export function mergeFields(shown: Message[], answered: unknown[]): Message[] {
  const fields = new Map<string, Record<string, unknown>>();
  for (const value of answered) {
    if (value && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string') fields.set((value as { id: string }).id, value as Record<string, unknown>);
  }
  if (fields.size === 0) return shown;
  return shown.map((m) => (fields.has(m.id) ? ({ ...m, ...fields.get(m.id), id: m.id, conversation_id: m.conversation_id } as Message) : m));
}

export function highestRealSeq(messages: Message[], start = 0): number {
  return messages.reduce((high, m) => (hasRealSeq(m) && m.seq > high ? m.seq : high), start);
}

export function lowestRealSeq(messages: Message[]): number | null {
  const seqs = messages.filter(hasRealSeq).map((m) => m.seq);
  return seqs.length ? Math.min(...seqs) : null;
}

/** Outbox messages to show: as failed, except those in flight and those the service already lists. */
export function outboxToShow(unsent: Message[], listed: ReadonlySet<string>, inFlight: ReadonlySet<string>): Message[] {
  return unsent.filter((m) => !inFlight.has(m.id) && !listed.has(m.id)).map((m) => ({ ...m, status: 'failed' as const }));
}

/** Ids of the user's own delivered, not deleted messages, in groups of `size` (receipt requests). */
export function receiptGroups(messages: Message[], user: string, size = 200): string[][] {
  const ids = messages.filter((m) => m.author_id === user && hasRealSeq(m) && !isPending(m) && !m.deleted_at).map((m) => m.id);
  const groups: string[][] = [];
  for (let i = 0; i < ids.length; i += size) groups.push(ids.slice(i, i + size));
  return groups;
}
