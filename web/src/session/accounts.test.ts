// @vitest-environment jsdom
// Adding, de-duplicating, switching and signing out accounts with fake slot clients (the
// identity provider's library is not loaded in unit tests) and a recording service.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readDirectory, saveDirectoryEntry } from './accountDirectory';
import { alreadySignedInToast, chooseAddingSlot, createAccountActions, SIGN_OUT_BUDGET_MS, type TokenRequest } from './accounts';
import { registerAccountDataClearer } from './accountHooks';
import { readHint, writeHint } from './sessionHints';
import { SlotClients } from './slotClient';
import { FIVE_ACCOUNTS_MESSAGE } from './slots';
import { readAddingSlot } from './tabRecords';
import { safeNextPath, signInSlot } from './signInTarget';
import { FakeSlotClient, userOf, type FakeAccount } from './testing/fakeSlotClient';

const ACCOUNTS: FakeAccount[] = ['ada', 'bob', 'cy', 'di', 'ed', 'flo'].map((n) => ({ uid: `uid-${n}`, email: `${n}@x.test`, password: 'pw', displayName: `${n.toUpperCase()} Person` }));
const [ADA, BOB] = ACCOUNTS as [FakeAccount, FakeAccount];

/** Slots 0-4 of one browser profile, some signed in, with the directory to match. */
function profile(tabSlot: number, signedIn: Record<number, FakeAccount>) {
  const fakes = new Map<number, FakeSlotClient>();
  const clients = new SlotClients((slot) => {
    const fake = new FakeSlotClient(slot, ACCOUNTS);
    fakes.set(slot, fake);
    return fake;
  });
  for (const [slot, account] of Object.entries(signedIn)) {
    (clients.get(Number(slot)) as FakeSlotClient).setUser(userOf(account));
    writeHint(Number(slot), account.uid);
    saveDirectoryEntry({ slot: Number(slot), uid: account.uid, userId: `id-${account.uid}`, name: account.displayName, email: account.email, avatar: null });
  }
  const calls: string[] = [];
  const requestWithToken = vi.fn<TokenRequest>(async (token, method, path) => {
    calls.push(`${method} ${path} ${token}`);
    return null;
  });
  const loadPage = vi.fn<(path: string) => void>();
  const actions = createAccountActions({ tabSlot, clients, loadPage, requestWithToken, pushEndpoint: async () => 'https://push.test/e1' });
  return { actions, clients, fake: (slot: number) => clients.get(slot) as FakeSlotClient, calls, loadPage };
}

beforeEach(() => sessionStorage.setItem('moxlin.slot', '0'));
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  sessionStorage.clear();
});

describe('adding an account', () => {
  it.each([
    [[], 0, 1],
    [[0, 1], 0, 2],
    [[1, 2], 0, 3],
    [[0, 2, 3], 1, 4],
    [[0, 1, 2, 3], 4, null],
    [[0, 1, 2, 3, 4], 2, null],
  ])('with slots %j taken and the tab on %i reserves %s', (used, tab, slot) => {
    expect(chooseAddingSlot(used, tab)).toBe(slot);
  });

  it('reserves the lowest free slot and sends the tab to the sign-in page', async () => {
    const { actions } = profile(0, { 0: ADA, 2: BOB });
    expect(await actions.beginAdding('/p/1a2b3c4d/chat?x=1')).toEqual({ kind: 'adding', slot: 1, address: '/signin?add=1&next=%2Fp%2F1a2b3c4d%2Fchat%3Fx%3D1' });
    expect(readAddingSlot()).toBe(1);
  });

  it('refuses a sixth account, but first drops entries whose slot lost its user', async () => {
    const five = Object.fromEntries(ACCOUNTS.slice(0, 5).map((a, slot) => [slot, a]));
    const { actions, fake } = profile(0, five);
    expect(await actions.beginAdding('/')).toEqual({ kind: 'full', message: FIVE_ACCOUNTS_MESSAGE });
    expect(readAddingSlot()).toBeNull();

    fake(3).setUser(null); // signed out on slot 3 by another tab whose directory write was lost
    expect(await actions.otherSignedInAccounts()).toHaveLength(3);
    expect(readDirectory().map((e) => e.slot)).toEqual([0, 1, 2, 4]);
    expect(await actions.beginAdding('/')).toMatchObject({ kind: 'adding', slot: 3 });
  });
});

describe('after a sign-in on the reserved slot', () => {
  it('reporting mode: an account already signed in is signed out of the new slot and reported', async () => {
    const { actions, fake, loadPage } = profile(0, { 0: ADA, 1: BOB });
    await fake(2).signInWithPassword(BOB.email, 'pw');
    expect(await actions.completeSignIn({ slot: 2, mode: 'reporting', next: '/files' })).toEqual({ kind: 'duplicate', slot: 1, name: BOB.displayName, email: BOB.email });
    expect(fake(2).currentUser()).toBeNull();
    expect(readHint(2)).toBeNull();
    expect(readDirectory().map((e) => e.slot)).toEqual([0, 1]);
    expect(loadPage).not.toHaveBeenCalled();
  });

  it('switching mode: the tab moves to the existing slot with a toast for the next page', async () => {
    const { actions, fake, loadPage } = profile(0, { 0: ADA, 1: BOB });
    await fake(2).signInWithPassword(BOB.email, 'pw');
    expect(await actions.completeSignIn({ slot: 2, mode: 'switching', next: '/files' })).toEqual({ kind: 'switching', slot: 1 });
    expect(sessionStorage.getItem('moxlin.flash')).toBe(alreadySignedInToast(BOB.displayName));
    expect(sessionStorage.getItem('moxlin.slot')).toBe('1');
    expect(loadPage).toHaveBeenCalledWith('/files');
  });

  it('a new account gets its hint and the tab switches to its slot', async () => {
    const { actions, fake, loadPage } = profile(0, { 0: ADA });
    sessionStorage.setItem('moxlin.adding', '1');
    await fake(1).signInWithPassword(BOB.email, 'pw');
    expect(await actions.completeSignIn({ slot: 1, mode: 'reporting', next: '/' })).toEqual({ kind: 'switching', slot: 1 });
    expect(readHint(1)).toBe(BOB.uid);
    expect(readAddingSlot()).toBeNull();
    expect([sessionStorage.getItem('moxlin.slot'), localStorage.getItem('moxlin.lastSlot')]).toEqual(['1', '1']);
    expect(Number(sessionStorage.getItem('moxlin.expectSwitch'))).toBeGreaterThan(0);
    expect(loadPage).toHaveBeenCalledWith('/');
  });
});

describe('signing out', () => {
  it('clears the account data, tells the service with that slot token, then switches to a remaining slot', async () => {
    const { actions, fake, calls, loadPage } = profile(0, { 0: ADA, 3: BOB });
    const cleared: string[] = [];
    const unregister = registerAccountDataClearer((a) => void cleared.push(a.userId));
    expect(await actions.signOutAccount()).toBe('switching');
    unregister();
    expect(cleared).toEqual(['id-uid-ada']);
    expect(calls).toEqual(['POST /push/unsubscribe token-uid-ada', 'POST /me/sign-out token-uid-ada']);
    expect(fake(0).currentUser()).toBeNull();
    expect(readHint(0)).toBeNull();
    expect(readDirectory().map((e) => e.slot)).toEqual([3]);
    expect(sessionStorage.getItem('moxlin.slot')).toBe('3');
    expect(loadPage).toHaveBeenCalledWith('/');
  });

  it('signs out locally after 4 seconds when the service does not answer', async () => {
    vi.useFakeTimers();
    const { actions, fake, loadPage } = profile(0, { 0: ADA });
    fake(0).tokenFor = () => new Promise(() => undefined); // the token never arrives
    let outcome: string | undefined;
    void actions.signOutAccount().then((o) => (outcome = o));
    await vi.advanceTimersByTimeAsync(SIGN_OUT_BUDGET_MS - 1);
    expect(fake(0).currentUser()).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toBe('signedOut');
    expect(fake(0).currentUser()).toBeNull();
    expect(readDirectory()).toEqual([]);
    expect(loadPage).not.toHaveBeenCalled();
  });

  it('out of all accounts: every slot, last slot 0, then /', async () => {
    const { actions, fake, calls, loadPage } = profile(2, { 0: ADA, 2: BOB });
    localStorage.setItem('moxlin.lastSlot', '2');
    await actions.signOutAll();
    expect([fake(0).currentUser(), fake(2).currentUser()]).toEqual([null, null]);
    expect(calls.filter((c) => c.includes('/me/sign-out')).sort()).toEqual(['POST /me/sign-out token-uid-ada', 'POST /me/sign-out token-uid-bob']);
    expect(readDirectory()).toEqual([]);
    expect(localStorage.getItem('moxlin.lastSlot')).toBe('0');
    expect(loadPage).toHaveBeenCalledWith('/');
  });
});

describe('slot-bound calls', () => {
  it('use the slot own token, and give null for a slot without a user', async () => {
    const { actions, calls } = profile(0, { 0: ADA, 1: BOB });
    await actions.slotPost(1, '/calls/c1/ack', { at: 1 });
    expect(calls).toEqual(['POST /calls/c1/ack token-uid-bob']);
    expect(await actions.slotGet(4, '/projects')).toBeNull();
    expect(calls).toHaveLength(1);
  });
});

describe('where a sign-in happens and goes', () => {
  it.each([
    ['/p/1a2b3c4d/chat?x=1', '/p/1a2b3c4d/chat?x=1'],
    ['//evil.test/x', '/'],
    ['/\\evil.test', '/'],
    ['/a\nb', '/'],
    ['https://evil.test/', '/'],
    [null, '/'],
  ])('next %j → %s', (next, safe) => {
    expect(safeNextPath(next)).toBe(safe);
  });

  it('uses the reserved slot only with add=1 and a reservation', () => {
    expect(signInSlot('http://x.test/signin?add=1', 2)).toEqual({ slot: 2, adding: false });
    sessionStorage.setItem('moxlin.adding', '3');
    expect(signInSlot('http://x.test/signin?add=1', 2)).toEqual({ slot: 3, adding: true });
    expect(signInSlot('http://x.test/signin', 2)).toEqual({ slot: 2, adding: false });
  });
});
