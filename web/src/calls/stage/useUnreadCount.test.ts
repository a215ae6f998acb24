import { describe, expect, it } from 'vitest';
import { reloadsUnread, unreadIn } from './useUnreadCount';

describe('meeting chat unread count', () => {
  it.each([
    ['the realtime channel reconnected', { type: 'connected' }, true],
    ['a message in the meeting chat', { type: 'message.created', message: { conversation_id: 'meet' } }, true],
    ['a message deleted there', { type: 'message.deleted', conversation_id: 'meet' }, true],
    ['read marks there', { type: 'read.updated', conversation_id: 'meet' }, true],
    ['a message in another chat', { type: 'message.created', message: { conversation_id: 'other' } }, false],
    ['an unrelated event', { type: 'presence', conversation_id: 'meet' }, false],
  ])('%s: reload %s', (_name, event, reload) => {
    expect(reloadsUnread(event, 'meet')).toBe(reload);
  });

  it.each([
    ['the service list', { conversations: [{ id: 'a', unread_count: 2 }, { id: 'meet', unread_count: 7 }] }, 7],
    ['the field named unread', [{ id: 'meet', unread: 4 }], 4],
    ['not in the list', { conversations: [{ id: 'a', unread_count: 2 }] }, 0],
    ['an unreadable answer', { conversations: 'no' }, 0],
    ['a negative count', { conversations: [{ id: 'meet', unread_count: -3 }] }, 0],
  ])('reads %s', (_name, answer, count) => {
    expect(unreadIn(answer, 'meet')).toBe(count);
  });
});
