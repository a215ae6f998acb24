// How the open conversation's list takes in messages from the store, the outbox, pages and events.
import { describe, expect, it } from 'vitest';
import type { Message } from '../messageTypes';
import { message } from '../testing/messages';
import { deliveredOwnIds } from '../outbox/deliveredCopies';
import { mergeFields, mergeMessages, outboxToShow, receiptGroups } from './mergeMessages';

const P = Number.MAX_SAFE_INTEGER;
const pending = (id: string, at: string, status: 'sending' | 'failed' = 'sending'): Message =>
  ({ ...message('c', P, { id, created_at: at, author_id: 'me' }), status });
const ids = (list: Message[]) => list.map((m) => `${m.id}${m.status ? `:${m.status}` : ''}`);

describe('merging into the shown list', () => {
  it.each<[string, Message[], unknown[], string[]]>([
    ['keeps seq order, pending last in creation order', [message('c', 2)], [pending('p2', '2025-02-02'), message('c', 1), pending('p1', '2025-02-01')], ['m-c-1', 'm-c-2', 'p1:sending', 'p2:sending']],
    ['replaces a message by id with the incoming copy', [message('c', 1, { body: 'old' })], [message('c', 1, { body: 'edited' })], ['m-c-1']],
    ['replaces a pending copy with the service’s copy', [pending('p1', '2025-02-01')], [message('c', 7, { id: 'p1' })], ['p1']],
    ['never lets a pending copy hide the service’s copy', [message('c', 7, { id: 'p1' })], [pending('p1', '2025-02-01', 'failed')], ['p1']],
    ['ignores other conversations and malformed values', [message('c', 1)], [message('other', 2), null, { id: 'x' }, 'text'], ['m-c-1']],
  ])('%s', (_what, shown, incoming, expected) => {
    const merged = mergeMessages(shown, incoming, 'c');
    expect(ids(merged)).toEqual(expected);
    if (_what.startsWith('replaces a message')) expect(merged[0]?.body).toBe('edited');
  });

  it('lets the outbox go only of the user’s own messages the service has stored', () => {
    expect(deliveredOwnIds([message('c', 3, { author_id: 'me' }), message('c', 4), pending('p1', 'x')], 'me')).toEqual(['m-c-3']);
  });

  it('shows outbox messages as failed unless in flight or listed by the service', () => {
    const unsent = [pending('a', '1'), pending('b', '2'), pending('c', '3')];
    expect(ids(outboxToShow(unsent, new Set(['b']), new Set(['c'])))).toEqual(['a:failed']);
  });

  it('asks receipts for own delivered, not deleted messages in groups of 200, and merges their fields', () => {
    const own = Array.from({ length: 450 }, (_, i) => message('c', i + 1, { author_id: 'me' }));
    const list = [...own, message('c', 999), message('c', 1000, { author_id: 'me', deleted_at: '2025-01-01' }), pending('p', 'x')];
    expect(receiptGroups(list, 'me').map((g) => g.length)).toEqual([200, 200, 50]);
    const merged = mergeFields([message('c', 1)], [{ id: 'm-c-1', delivered_to: ['u2'], conversation_id: 'elsewhere' }, { id: 'unknown' }]);
    expect(merged).toEqual([{ ...message('c', 1), delivered_to: ['u2'] }]);
  });
});
