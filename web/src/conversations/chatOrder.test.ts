// The order chats take where only a few fit: unread first, then the latest, unknown times last.
import { describe, expect, it } from 'vitest';
import { chatsByActivity, compareActivity } from './chatOrder';
import { chatsOf } from './chatRecords';

/** A chat list answer of [id, unread, time of the last message or null]. */
const answer = (rows: [string, number, string | null][]) => ({
  conversations: rows.map(([id, unread, at]) => ({
    id,
    kind: 'group',
    name: id,
    unread_count: unread,
    last_message: at ? { id: `m-${id}`, seq: 1, conversation_id: id, author_id: 'u', body: 'hi', created_at: at } : null,
  })),
});

describe('chats by activity', () => {
  it.each([
    ['unread before read, however old', [['read-new', 0, '2025-03-02T10:00:00Z'], ['unread-old', 1, '2024-01-01T00:00:00Z']], ['unread-old', 'read-new']],
    ['later first among unread and among read', [['a', 2, '2025-01-01T00:00:00Z'], ['b', 0, '2025-01-01T00:00:00Z'], ['c', 5, '2025-02-01T00:00:00Z'], ['d', 0, '2025-03-01T00:00:00Z']], ['c', 'a', 'd', 'b']],
    ['no message and an unreadable time go last, in the service order', [['none', 0, null], ['bad', 0, 'yesterday'], ['x', 0, '2025-01-01T00:00:00Z']], ['x', 'none', 'bad']],
    ['equal times keep the service order', [['p', 0, '2025-01-01T00:00:00Z'], ['q', 0, '2025-01-01T00:00:00Z']], ['p', 'q']],
    ['an unread chat with no message still comes before read ones', [['read', 0, '2025-01-01T00:00:00Z'], ['fresh', 3, null]], ['fresh', 'read']],
  ] as [string, [string, number, string | null][], string[]][])('%s', (_, rows, expected) => {
    expect(chatsByActivity(chatsOf(answer(rows))).map((c) => c.id)).toEqual(expected);
  });

  it('is a consistent comparison (antisymmetric) on a mixed set', () => {
    const items = [
      { unread: 0, at: null },
      { unread: 1, at: 5 },
      { unread: 0, at: 9 },
      { unread: 3, at: null },
    ];
    for (const a of items) for (const b of items) expect(Math.sign(compareActivity(a, b))).toBe(-Math.sign(compareActivity(b, a)) || 0);
  });
});
