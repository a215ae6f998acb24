/**
 * The session load: follows the tab slot's identity client and turns each of its users into a
 * session state. A user's record comes from `GET /me` within 15 seconds; a load that a newer
 * change overtook, or whose user is no longer the client's, writes nothing.
 */
import { removeDirectoryEntry, saveDirectoryEntry } from './accountDirectory';
import { writeHint } from './sessionHints';
import type { SlotClient, SlotUser } from './slotClient';
import type { MeRecord, SessionState } from './sessionTypes';
import { consumeExpectedSwitch, readTabAccount, writeTabAccount, type TabAccount } from './tabRecords';

export const ME_TIME_LIMIT_MS = 15_000;

/** The tab showed one account and its slot now holds another, changed by another tab. */
export interface AccountChange {
  previous: TabAccount;
  current: TabAccount;
}

export interface SessionLoadDeps {
  slot: number;
  client: SlotClient;
  fetchMe(signal: AbortSignal): Promise<MeRecord>;
  setState(state: SessionState): void;
  accountChanged(change: AccountChange): void;
  /** After each completed load: arrival record, push subscription. */
  signedIn?(me: MeRecord): void;
}

const tabAccountOf = (user: SlotUser, me: MeRecord): TabAccount => ({
  uid: user.uid,
  name: me.name ?? user.displayName ?? '',
  email: me.email ?? user.email ?? '',
});

/** Starts following the client; returns the function that stops (and abandons any load). */
export function startSessionLoad(deps: SessionLoadDeps): () => void {
  const { slot, client } = deps;
  let loads = 0;
  let current: { abort: AbortController; timer: ReturnType<typeof setTimeout> } | null = null;

  const abandon = () => {
    if (!current) return;
    clearTimeout(current.timer);
    current.abort.abort();
    current = null;
  };

  const finish = (me: MeRecord, user: SlotUser) => {
    const account = tabAccountOf(user, me);
    const shown = readTabAccount();
    if (shown && shown.uid !== user.uid && !consumeExpectedSwitch()) {
      deps.accountChanged({ previous: shown, current: account });
    } else {
      writeTabAccount(account);
    }
    saveDirectoryEntry({ slot, uid: user.uid, userId: me.id, name: account.name, email: account.email, avatar: me.avatar_url ?? null });
    deps.setState({ status: 'signedIn', me });
    deps.signedIn?.(me);
  };

  const load = (user: SlotUser) => {
    const mine = ++loads;
    const stillCurrent = () => mine === loads && client.currentUser()?.uid === user.uid;
    const abort = new AbortController();
    const timer = setTimeout(() => {
      if (mine !== loads) return;
      abandon();
      deps.setState({ status: 'error' });
    }, ME_TIME_LIMIT_MS);
    current = { abort, timer };
    deps.setState({ status: 'loading' });
    deps.fetchMe(abort.signal).then(
      (me) => {
        if (!stillCurrent() || abort.signal.aborted) return;
        abandon();
        finish(me, user);
      },
      () => {
        if (!stillCurrent() || abort.signal.aborted) return;
        abandon();
        deps.setState({ status: 'error' });
      },
    );
  };

  const unsubscribe = client.onAuthStateChanged(
    (user) => {
      abandon();
      writeHint(slot, user?.uid ?? null);
      if (!user) {
        loads += 1;
        writeTabAccount(null);
        removeDirectoryEntry(slot);
        deps.setState({ status: 'signedOut' });
        return;
      }
      load(user);
    },
    () => {
      loads += 1;
      abandon();
      deps.setState({ status: 'error' });
    },
  );

  return () => {
    loads += 1;
    abandon();
    unsubscribe();
  };
}
