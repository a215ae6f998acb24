/**
 * Unread messages of the other accounts signed in here (never the tab's own), for the account
 * menu and the taskbar badge. Each account's workspaces are read with that account's own token;
 * the count is taken again, coalesced, whenever one of those accounts shows activity on its
 * secondary socket or the account directory changes in another tab, and its total is announced
 * for the badge.
 */
import { DIRECTORY_KEY } from './accountDirectory';

/** The secondary sockets' sign that another account changed (new message, read mark, ...). */
export const ACCOUNT_ACTIVITY_EVENT = 'moxlin.accountActivity';
/** The other accounts' unread total (a non-negative number), which the badge adds to its own. */
export const OTHER_ACCOUNT_COUNT_EVENT = 'moxlin.otherAccountCount';
/** Bursts of activity are counted once, this long after the first. */
export const RECOUNT_DELAY_MS = 500;

export interface OtherAccountUnreadOptions {
  /** The other accounts whose slot still holds them. */
  accounts(): Promise<readonly { slot: number }[]>;
  /** That account's unread total from `GET /projects` with its own token; null when unknown. */
  unreadOf(slot: number): Promise<number | null>;
  /** Every new count: slot to unread messages. */
  onCounts(counts: ReadonlyMap<number, number>): void;
  target?: EventTarget;
  setTimer?: (run: () => void, ms: number) => ReturnType<typeof setTimeout>;
  clearTimer?: (id: ReturnType<typeof setTimeout>) => void;
}

export interface OtherAccountUnread {
  /** Counts again soon (activity, the menu opening). */
  recount(): void;
  stop(): void;
}

export function startOtherAccountUnread(options: OtherAccountUnreadOptions): OtherAccountUnread {
  const target = options.target ?? window;
  const setTimer = options.setTimer ?? setTimeout;
  const clearTimer = options.clearTimer ?? clearTimeout;
  let counts = new Map<number, number>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let running = false;
  let again = false;
  let stopped = false;

  async function countOnce(): Promise<void> {
    const accounts = await options.accounts().catch(() => null);
    if (!accounts || stopped) return;
    const next = new Map<number, number>();
    await Promise.all(
      accounts.map(async ({ slot }) => {
        const unread = await options.unreadOf(slot).catch(() => null);
        // A failed read keeps the last count: a passing outage must not empty the badge.
        next.set(slot, unread ?? counts.get(slot) ?? 0);
      }),
    );
    if (stopped) return;
    counts = next;
    options.onCounts(counts);
    const total = [...counts.values()].reduce((sum, n) => sum + n, 0);
    target.dispatchEvent(new CustomEvent(OTHER_ACCOUNT_COUNT_EVENT, { detail: total }));
  }

  async function count(): Promise<void> {
    if (running) {
      again = true;
      return;
    }
    running = true;
    try {
      do {
        again = false;
        await countOnce();
      } while (again && !stopped);
    } finally {
      running = false;
    }
  }

  function recount(): void {
    if (stopped || timer !== null) return;
    timer = setTimer(() => {
      timer = null;
      void count();
    }, RECOUNT_DELAY_MS);
  }

  const onStorage = (event: Event) => {
    const key = (event as StorageEvent).key;
    if (key === null || key === DIRECTORY_KEY) recount();
  };
  target.addEventListener(ACCOUNT_ACTIVITY_EVENT, recount);
  target.addEventListener('storage', onStorage);
  void count();

  return {
    recount,
    stop() {
      stopped = true;
      if (timer !== null) clearTimer(timer);
      target.removeEventListener(ACCOUNT_ACTIVITY_EVENT, recount);
      target.removeEventListener('storage', onStorage);
    },
  };
}
