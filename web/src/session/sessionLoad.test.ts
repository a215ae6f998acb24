// @vitest-environment jsdom
// The session load against a fake slot client and a fake `/me`: states, the 15-second limit,
// answers for a user who is no longer the slot's, the hint and directory it writes, and the
// account-changed dialog.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readDirectory, saveDirectoryEntry } from './accountDirectory';
import { readHint } from './sessionHints';
import { ME_TIME_LIMIT_MS, startSessionLoad, type AccountChange } from './sessionLoad';
import type { MeRecord, SessionState } from './sessionTypes';
import { readTabAccount, recordExpectedSwitch, writeTabAccount } from './tabRecords';
import { FakeSlotClient } from './testing/fakeSlotClient';

const ADA = { uid: 'uid-ada', email: 'ada@x.test', displayName: 'Ada Lovelace' };
const BOB = { uid: 'uid-bob', email: 'bob@x.test', displayName: 'Bob Stone' };
const meOf = (user: typeof ADA): MeRecord => ({ id: `id-${user.uid}`, name: user.displayName, email: user.email, avatar_url: null });

/** A `/me` whose answers the test releases one by one. */
function deferredMe() {
  const pending: { signal: AbortSignal; resolve(me: MeRecord): void; reject(e: unknown): void }[] = [];
  const fetchMe = (signal: AbortSignal) => new Promise<MeRecord>((resolve, reject) => pending.push({ signal, resolve, reject }));
  return { fetchMe, pending };
}

function run(slot: number, client: FakeSlotClient, fetchMe: (s: AbortSignal) => Promise<MeRecord>) {
  const states: SessionState['status'][] = [];
  let last: SessionState = { status: 'loading' };
  const changes: AccountChange[] = [];
  const stop = startSessionLoad({
    slot,
    client,
    fetchMe,
    setState: (s) => {
      states.push(s.status);
      last = s;
    },
    accountChanged: (c) => changes.push(c),
  });
  return { states, changes, stop, last: () => last };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  sessionStorage.clear();
});

describe('session load', () => {
  it('signs in through /me, writing the hint, the directory entry and the tab account', async () => {
    const client = new FakeSlotClient(2);
    client.setUser(ADA);
    const me = deferredMe();
    const load = run(2, client, me.fetchMe);
    await flush();
    expect(load.last()).toEqual({ status: 'loading' });
    expect(readHint(2)).toBe('uid-ada');
    me.pending[0]!.resolve(meOf(ADA));
    await flush();
    expect(load.last()).toEqual({ status: 'signedIn', me: meOf(ADA) });
    expect(readDirectory()).toEqual([{ slot: 2, uid: 'uid-ada', userId: 'id-uid-ada', name: 'Ada Lovelace', email: 'ada@x.test', avatar: null }]);
    expect(readTabAccount()).toEqual({ uid: 'uid-ada', name: 'Ada Lovelace', email: 'ada@x.test' });

    client.setUser(null);
    expect(load.last()).toEqual({ status: 'signedOut' });
    expect(readHint(2)).toBeNull();
    expect(readDirectory()).toEqual([]);
    expect(readTabAccount()).toBeNull();
  });

  it('discards a late answer for a user the slot no longer holds, and aborts its request', async () => {
    const client = new FakeSlotClient(0);
    client.setUser(ADA);
    const me = deferredMe();
    const load = run(0, client, me.fetchMe);
    await flush();
    client.setUser(BOB);
    expect(me.pending[0]!.signal.aborted).toBe(true);
    me.pending[0]!.resolve(meOf(ADA));
    await flush();
    expect(load.last()).toEqual({ status: 'loading' });
    me.pending[1]!.resolve(meOf(BOB));
    await flush();
    expect(load.last()).toEqual({ status: 'signedIn', me: meOf(BOB) });
    expect(readDirectory().map((e) => e.uid)).toEqual(['uid-bob']);
  });

  it('gives error when /me takes longer than 15 seconds, and ignores its answer afterwards', async () => {
    const client = new FakeSlotClient(0);
    client.setUser(ADA);
    const me = deferredMe();
    const load = run(0, client, me.fetchMe);
    await flush();
    await vi.advanceTimersByTimeAsync(ME_TIME_LIMIT_MS - 1);
    expect(load.last()).toEqual({ status: 'loading' });
    await vi.advanceTimersByTimeAsync(1);
    expect(load.last()).toEqual({ status: 'error' });
    expect(me.pending[0]!.signal.aborted).toBe(true);
    me.pending[0]!.resolve(meOf(ADA));
    await flush();
    expect(load.last()).toEqual({ status: 'error' });
  });

  it('gives error when /me fails or the identity client reports an error', async () => {
    const client = new FakeSlotClient(0);
    client.setUser(ADA);
    const load = run(0, client, () => Promise.reject(new Error('offline')));
    await flush();
    expect(load.states).toEqual(['loading', 'error']);

    const other = new FakeSlotClient(0);
    const second = run(0, other, deferredMe().fetchMe);
    await flush();
    other.fail(new Error('broken persistence'));
    expect(second.last()).toEqual({ status: 'error' });
  });

  it('stops writing anything once stopped (retry starts a fresh load)', async () => {
    const client = new FakeSlotClient(0);
    client.setUser(ADA);
    const me = deferredMe();
    const load = run(0, client, me.fetchMe);
    await flush();
    load.stop();
    me.pending[0]!.resolve(meOf(ADA));
    client.setUser(BOB);
    await flush();
    expect(load.states).toEqual(['loading']);
  });

  it.each([
    ['another uid and no expected switch', { shown: BOB, expected: false }, true],
    ['another uid after this tab switched itself', { shown: BOB, expected: true }, false],
    ['the same uid', { shown: ADA, expected: false }, false],
  ])('shows the account-changed dialog for %s: %s', async (_, { shown, expected }, dialog) => {
    writeTabAccount({ uid: shown.uid, name: shown.displayName, email: shown.email });
    if (expected) recordExpectedSwitch();
    saveDirectoryEntry({ slot: 1, uid: BOB.uid, userId: 'id-bob', name: 'Bob Stone', email: BOB.email, avatar: null });
    const client = new FakeSlotClient(0);
    client.setUser(ADA);
    const load = run(0, client, async () => meOf(ADA));
    await flush();
    expect(load.last().status).toBe('signedIn');
    if (dialog) {
      expect(load.changes).toEqual([
        { previous: { uid: BOB.uid, name: 'Bob Stone', email: BOB.email }, current: { uid: ADA.uid, name: 'Ada Lovelace', email: ADA.email } },
      ]);
      // The tab keeps naming its old account until the user answers.
      expect(readTabAccount()?.uid).toBe(BOB.uid);
    } else {
      expect(load.changes).toEqual([]);
      expect(readTabAccount()?.uid).toBe(ADA.uid);
    }
  });
});
