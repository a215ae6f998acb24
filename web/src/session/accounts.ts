/**
 * Adding, switching and signing out accounts, and what a sign-in does afterwards. Every change
 * of the tab's account is a page load of the new slot, stamped as an expected switch first so
 * that the tab does not warn about a change it made itself.
 */
import { flashAfterReload } from '../flash/FlashProvider';
import { clearAccountData, currentPushEndpoint } from './accountHooks';
import { directoryEntry, readDirectory, removeDirectoryEntry, type DirectoryEntry } from './accountDirectory';
import { writeHint } from './sessionHints';
import { ALL_SLOTS, FIVE_ACCOUNTS_MESSAGE } from './slots';
import type { SlotClients } from './slotClient';
import { LAST_SLOT_KEY, recordExpectedSwitch, TAB_SLOT_KEY, writeAddingSlot } from './tabRecords';
import { writeStored } from './storageAccess';

/** The service's sign-out calls together may take this long before the local sign-out goes on. */
export const SIGN_OUT_BUDGET_MS = 4_000;

export type TokenRequest = (token: string, method: 'GET' | 'POST', path: string, body?: unknown, signal?: AbortSignal) => Promise<unknown>;

export interface AccountDeps {
  tabSlot: number;
  clients: SlotClients;
  /** Loads a path of the application as a new page (the slot is chosen at load). */
  loadPage(path: string): void;
  requestWithToken: TokenRequest;
  pushEndpoint?(): Promise<string | null>;
}

/** The lowest slot that holds no account and is not this tab's own, or null when all are taken. */
export function chooseAddingSlot(usedSlots: readonly number[], tabSlot: number): number | null {
  return ALL_SLOTS.find((slot) => slot !== tabSlot && !usedSlots.includes(slot)) ?? null;
}

export type AddingStart = { kind: 'full'; message: string } | { kind: 'adding'; slot: number; address: string };

/**
 * How the sign-in page reports a sign-in that turned out to be an account already signed in
 * here: `reporting` (adding in a tab: the page says so) or `switching` (hand-off flows: the tab
 * moves to the existing account with a toast).
 */
export type DuplicateMode = 'reporting' | 'switching';

export type SignInCompletion =
  /** Reporting mode: the account is already signed in on `slot`; nothing was added. */
  | { kind: 'duplicate'; slot: number; name: string; email: string }
  /** The tab is loading the account's slot. */
  | { kind: 'switching'; slot: number }
  /** Signed in on the tab's own slot: the session loads it; the page goes on to `next`. */
  | { kind: 'signedIn'; next: string };

export const alreadySignedInToast = (name: string): string =>
  `${name} was already signed in here, so this tab is on that account now.`;

function withinBudget(ms: number, work: (signal: AbortSignal) => Promise<unknown>): Promise<void> {
  const abort = new AbortController();
  return new Promise<void>((resolve) => {
    const timer = setTimeout(() => {
      abort.abort();
      resolve();
    }, ms);
    work(abort.signal)
      .catch(() => undefined)
      .finally(() => {
        clearTimeout(timer);
        resolve();
      });
  });
}

export function createAccountActions(deps: AccountDeps) {
  const { tabSlot, clients } = deps;
  const pushEndpoint = deps.pushEndpoint ?? currentPushEndpoint;

  function switchToSlot(slot: number, path = '/'): void {
    recordExpectedSwitch();
    writeStored('session', TAB_SLOT_KEY, String(slot));
    writeStored('local', LAST_SLOT_KEY, String(slot));
    deps.loadPage(path);
  }

  /** Drops entries of other slots whose client no longer holds the entry's user; the rest. */
  async function checkedDirectory(): Promise<DirectoryEntry[]> {
    const entries = readDirectory();
    const kept: DirectoryEntry[] = [];
    for (const entry of entries) {
      if (entry.slot === tabSlot || (await clients.uidOf(entry.slot)) === entry.uid) kept.push(entry);
      else removeDirectoryEntry(entry.slot);
    }
    return kept;
  }

  /** "Still signed in on this browser": the other slots whose client still holds their account. */
  async function otherSignedInAccounts(): Promise<DirectoryEntry[]> {
    return (await checkedDirectory()).filter((e) => e.slot !== tabSlot);
  }

  /** Reserves a slot for an account being added and says where its sign-in happens. */
  async function beginAdding(returnPath: string): Promise<AddingStart> {
    const used = (await checkedDirectory()).map((e) => e.slot);
    const slot = chooseAddingSlot(used, tabSlot);
    if (slot === null) return { kind: 'full', message: FIVE_ACCOUNTS_MESSAGE };
    writeAddingSlot(slot);
    return { kind: 'adding', slot, address: `/signin?add=1&next=${encodeURIComponent(returnPath)}` };
  }

  /** Another slot whose client holds `uid`, with how to name its account. */
  async function slotHolding(uid: string, except: number): Promise<{ slot: number; name: string; email: string } | null> {
    const candidates = [...new Set([...readDirectory().map((e) => e.slot), tabSlot])].filter((s) => s !== except);
    for (const slot of candidates) {
      if ((await clients.uidOf(slot)) !== uid) continue;
      const entry = directoryEntry(slot);
      const user = clients.get(slot).currentUser();
      return { slot, name: entry?.name || user?.displayName || '', email: entry?.email || user?.email || '' };
    }
    return null;
  }

  /**
   * What follows a successful sign-in on `slot`. On the tab's own slot the session load takes
   * over. On an added slot the account must not be signed in twice: a duplicate signs the new
   * slot out again; otherwise the slot's hint is written and the tab moves to it.
   */
  async function completeSignIn({ slot, mode, next }: { slot: number; mode: DuplicateMode; next: string }): Promise<SignInCompletion> {
    if (slot === tabSlot) return { kind: 'signedIn', next };
    writeAddingSlot(null);
    const client = clients.get(slot);
    const uid = client.currentUser()?.uid ?? null;
    if (uid === null) return { kind: 'signedIn', next };
    const existing = await slotHolding(uid, slot);
    if (existing) {
      await client.signOut().catch(() => undefined);
      writeHint(slot, null);
      if (mode === 'reporting') return { kind: 'duplicate', ...existing };
      flashAfterReload(alreadySignedInToast(existing.name || existing.email));
      switchToSlot(existing.slot, next);
      return { kind: 'switching', slot: existing.slot };
    }
    writeHint(slot, uid);
    switchToSlot(slot, next);
    return { kind: 'switching', slot };
  }

  /** Ends one slot's sign-in: the service first (bounded), then the client, the hint and entry. */
  async function signOutSlot(slot: number, clearData: boolean): Promise<void> {
    const client = clients.get(slot);
    const user = client.currentUser();
    const entry = directoryEntry(slot);
    if (clearData && (user || entry)) {
      await clearAccountData({ slot, uid: user?.uid ?? entry?.uid ?? '', userId: entry?.userId ?? '' });
    }
    if (user) {
      await withinBudget(SIGN_OUT_BUDGET_MS, async (signal) => {
        const token = await client.getIdToken();
        if (!token || signal.aborted) return;
        const endpoint = await pushEndpoint();
        if (endpoint && !signal.aborted) await deps.requestWithToken(token, 'POST', '/push/unsubscribe', { endpoint }, signal);
        if (!signal.aborted) await deps.requestWithToken(token, 'POST', '/me/sign-out', undefined, signal);
      });
    }
    await client.signOut().catch(() => undefined);
    writeHint(slot, null);
    removeDirectoryEntry(slot);
  }

  /**
   * "Sign out" / "Sign out of <first name>": signs one account out. When it was the tab's and
   * another account remains, the tab moves to it ('switching'); otherwise 'signedOut', and the
   * caller goes to `/`.
   */
  async function signOutAccount(slot: number = tabSlot): Promise<'switching' | 'signedOut'> {
    recordExpectedSwitch();
    await signOutSlot(slot, true);
    const remaining = readDirectory().find((e) => e.slot !== slot);
    if (slot === tabSlot && remaining) {
      switchToSlot(remaining.slot, '/');
      return 'switching';
    }
    return 'signedOut';
  }

  /** "Sign out of all accounts": every slot, local stores left as they are, then `/` on slot 0. */
  async function signOutAll(): Promise<void> {
    recordExpectedSwitch();
    const slots = [...new Set([...readDirectory().map((e) => e.slot), tabSlot])];
    await Promise.all(slots.map((slot) => signOutSlot(slot, false)));
    writeStored('local', LAST_SLOT_KEY, '0');
    deps.loadPage('/');
  }

  /** `GET` with a slot's own token straight to the service; null on any failure. */
  async function slotGet<T = unknown>(slot: number, path: string): Promise<T | null> {
    const token = await slotToken(slot);
    return token ? ((await deps.requestWithToken(token, 'GET', path)) as T | null) : null;
  }

  /** `POST` with a slot's own token straight to the service; null on any failure. */
  async function slotPost<T = unknown>(slot: number, path: string, body?: unknown): Promise<T | null> {
    const token = await slotToken(slot);
    return token ? ((await deps.requestWithToken(token, 'POST', path, body)) as T | null) : null;
  }

  async function slotToken(slot: number): Promise<string | null> {
    try {
      const client = clients.get(slot);
      await client.ready();
      return await client.getIdToken();
    } catch {
      return null;
    }
  }

  return {
    tabSlot,
    switchToSlot,
    otherSignedInAccounts,
    beginAdding,
    completeSignIn,
    signOutAccount,
    signOutAll,
    slotGet,
    slotPost,
  };
}

export type AccountActions = ReturnType<typeof createAccountActions>;
