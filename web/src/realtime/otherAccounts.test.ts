// Secondary sockets: which accounts get one, and the few things their events may do.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACCOUNT_ACTIVITY_EVENT, alertFor, secondaryClient, startOtherAccountSockets, withAccount, type OtherAccount, type OtherAccountRing } from './otherAccounts';
import { scriptedSockets, type ScriptedSocket } from './testing/scriptedSocket';

interface Slot {
  uid: string | null;
}

function account(slot: number, uid: string, held: Slot, extra: Partial<OtherAccount> = {}): OtherAccount {
  return {
    slot,
    uid,
    userId: `user-${uid}`,
    name: `Name ${uid}`,
    email: `${uid}@example.com`,
    getToken: async () => (held.uid ? `token-of-${held.uid}` : null),
    currentUid: () => held.uid,
    ...extra,
  };
}

describe('secondary account sockets', () => {
  beforeEach(() => void vi.useFakeTimers({ now: 1_700_000_000_000 }));
  afterEach(() => void vi.useRealTimers());

  function setUp(listed: OtherAccount[]) {
    const sockets = scriptedSockets();
    const target = new EventTarget();
    const activity: unknown[] = [];
    target.addEventListener(ACCOUNT_ACTIVITY_EVENT, (e) => activity.push((e as CustomEvent).detail));
    const acks: unknown[][] = [];
    const alerts: unknown[] = [];
    let rings: OtherAccountRing[] = [];
    const manager = startOtherAccountSockets({
      accounts: async () => listed,
      connect: secondaryClient('ws://service/ws', sockets.factory, undefined, () => () => undefined),
      acknowledgeRing: async (...args) => acks.push(args),
      onRings: (next) => (rings = next),
      desktopAlert: (alert) => alerts.push(alert),
      target: target as unknown as Window,
    });
    return { sockets, target, activity, acks, alerts, manager, rings: () => rings, listed };
  }

  async function connected(socket: ScriptedSocket) {
    socket.accept();
    socket.push({ type: 'ready', online: {} });
    await vi.advanceTimersByTimeAsync(0);
  }

  it("connects each listed account with its own token and uses its events only for activity, rings and alerts", async () => {
    const slot2: Slot = { uid: 'bob' };
    const s = setUp([account(2, 'bob', slot2)]);
    await vi.advanceTimersByTimeAsync(0);
    const socket = s.sockets.last();
    await connected(socket);
    expect(socket.sent[0]).toEqual({ type: 'auth', token: 'token-of-bob' });

    for (const type of ['typing', 'message.updated', 'task.deleted', 'message.created', 'read.updated']) socket.push({ type });
    expect(s.activity).toEqual([
      { slot: 2, account: 'user-bob' }, // connected
      { slot: 2, account: 'user-bob' },
      { slot: 2, account: 'user-bob' },
    ]);

    const expires = Date.now() / 1000 + 30;
    socket.push({ type: 'call.ringing', meeting_id: 'm1', attempt_id: 'a1', url: '/p/1a2b3c4d/meetings/m1', caller: { name: 'Ann' }, expires_at: expires });
    socket.push({ type: 'call.ringing', meeting_id: 'm2', url: 'https://elsewhere.example/p/x' });
    socket.push({ type: 'call.ringing', meeting_id: 7, url: '/p/1a2b3c4d/meetings/m3' });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.rings()).toEqual([
      { key: '2:m1:a1', slot: 2, userId: 'user-bob', account: 'bob@example.com', meetingId: 'm1', attemptId: 'a1', url: '/p/1a2b3c4d/meetings/m1', caller: 'Ann' },
    ]);
    expect(s.acks).toEqual([['token-of-bob', 'm1', 'a1']]);
    socket.push({ type: 'call.stop', meeting_id: 'm1', attempt_id: 'a1' });
    expect(s.rings()).toEqual([]);

    socket.push({ type: 'notification.created', title: 'Ann mentioned you', body: 'Look here', url: '/p/1a2b3c4d/chat/c1?m=5', sound: true });
    expect(s.alerts).toEqual([{ title: 'Ann mentioned you · bob@example.com', body: 'Look here', sound: true, url: '/p/1a2b3c4d/chat/c1?m=5&account=user-bob' }]);

    // The slot now holds someone else: its events are ignored and no token is handed out.
    slot2.uid = 'carol';
    socket.push({ type: 'message.created' });
    socket.drop();
    await vi.advanceTimersByTimeAsync(20_000);
    expect(s.activity).toHaveLength(8); // three rings, a stop and the notification above; nothing since
    expect(s.sockets.sockets.slice(1).every((next) => next.sent.length === 0)).toBe(true);
    expect(s.sockets.sockets).toHaveLength(1);
  });

  it('follows the directory: stops sockets of accounts that left or changed, starts new ones, on storage events and every 30 s', async () => {
    const held = { bob: { uid: 'bob' }, dan: { uid: 'dan' } };
    const s = setUp([account(2, 'bob', held.bob)]);
    await vi.advanceTimersByTimeAsync(0);
    const bob = s.sockets.last();
    await connected(bob);
    bob.push({ type: 'call.ringing', meeting_id: 'm1', url: '/p/1a2b3c4d/meetings/m1', caller: { name: 'Ann' } });
    expect(s.rings()).toHaveLength(1);
    expect(s.acks).toEqual([]); // no attempt id, no receipt

    s.listed.splice(0, 1, account(3, 'dan', held.dan));
    s.target.dispatchEvent(new Event('storage'));
    await vi.advanceTimersByTimeAsync(0);
    expect(bob.closedByClient).toBe(true);
    expect(s.rings()).toEqual([]);
    expect(s.sockets.sockets).toHaveLength(2);
    await connected(s.sockets.last());
    expect(s.sockets.last().sent[0]).toEqual({ type: 'auth', token: 'token-of-dan' });

    // Slot 3 signed into someone else: the next periodic check replaces the socket.
    s.listed.splice(0, 1, account(3, 'erin', { uid: 'erin' }));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(s.sockets.sockets[1]!.closedByClient).toBe(true);
    expect(s.sockets.sockets).toHaveLength(3);

    s.manager.stop();
    expect(s.sockets.last().closedByClient).toBe(true);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(s.sockets.sockets).toHaveLength(3);
  });

  it('lets a ring end on its own after at most 45 s, and ignores one that already ended', async () => {
    const s = setUp([account(1, 'bob', { uid: 'bob' })]);
    await vi.advanceTimersByTimeAsync(0);
    const socket = s.sockets.last();
    await connected(socket);
    socket.push({ type: 'call.ringing', meeting_id: 'm0', attempt_id: 'a0', url: '/p/x/meetings/m0', expires_at: Date.now() / 1000 - 1 });
    expect(s.rings()).toEqual([]);
    socket.push({ type: 'call.ringing', meeting_id: 'm1', call_id: 'c1', url: '/p/x/meetings/m1', expires_at: Date.now() / 1000 + 600 });
    expect(s.rings().map((r) => r.attemptId)).toEqual(['c1']);
    await vi.advanceTimersByTimeAsync(44_999);
    expect(s.rings()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.rings()).toEqual([]);
  });
});

describe('alerts for another account', () => {
  const bob = account(2, 'bob', { uid: 'bob' }, { email: '' });
  it.each([
    [{ type: 'notification.created', body: 'Hi' }, { title: 'Moxlin · Name bob', body: 'Hi', sound: false, url: '/?account=user-bob' }],
    [
      { type: 'notification.created', title: 'T', body: 5, url: 'https://app.moxlin.app/feedback?x=1#f', sound: 'yes' },
      { title: 'T · Name bob', body: '', sound: false, url: 'https://app.moxlin.app/feedback?x=1&account=user-bob#f' },
    ],
  ])('%o gives %o', (event, alert) => {
    expect(alertFor(event, bob)).toEqual(alert);
  });

  it('replaces an account already in the address rather than adding a second', () => {
    expect(withAccount('/p/a/chat?account=old', 'new')).toBe('/p/a/chat?account=new');
  });
});
