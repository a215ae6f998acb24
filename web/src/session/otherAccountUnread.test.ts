// Counting the other signed-in accounts' unread messages: once at start, again after their
// activity (a burst counted once), and announced as one total for the taskbar badge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DIRECTORY_KEY } from './accountDirectory';
import { ACCOUNT_ACTIVITY_EVENT, OTHER_ACCOUNT_COUNT_EVENT, RECOUNT_DELAY_MS, startOtherAccountUnread, type OtherAccountUnread } from './otherAccountUnread';

let target: EventTarget;
let unread: Map<number, number | null>;
let accounts: number[];
let reads: number;
let totals: number[];
let shown: [number, number][][];
let counter: OtherAccountUnread;

beforeEach(() => {
  vi.useFakeTimers();
  target = new EventTarget();
  unread = new Map([[1, 3], [2, 4]]);
  accounts = [1, 2];
  reads = 0;
  totals = [];
  shown = [];
  target.addEventListener(OTHER_ACCOUNT_COUNT_EVENT, (e) => totals.push((e as CustomEvent<number>).detail));
  counter = startOtherAccountUnread({
    accounts: async () => accounts.map((slot) => ({ slot })),
    unreadOf: async (slot) => {
      reads += 1;
      return unread.get(slot) ?? null;
    },
    onCounts: (counts) => shown.push([...counts]),
    target,
  });
});
afterEach(() => {
  counter.stop();
  vi.useRealTimers();
});

const activity = () => target.dispatchEvent(new CustomEvent(ACCOUNT_ACTIVITY_EVENT, { detail: { slot: 1 } }));
const storage = (key: string | null) => target.dispatchEvent(Object.assign(new Event('storage'), { key }));

describe('other accounts’ unread messages', () => {
  it('counts each other account at start and announces the total for the badge', async () => {
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual([[[1, 3], [2, 4]]]);
    expect(totals).toEqual([7]);
  });

  it('counts again once after a burst of activity, keeping the last count of an account it could not read', async () => {
    await vi.advanceTimersByTimeAsync(0);
    unread.set(1, 5);
    unread.set(2, null);
    activity();
    activity();
    await vi.advanceTimersByTimeAsync(RECOUNT_DELAY_MS - 1);
    expect(totals).toEqual([7]);
    await vi.advanceTimersByTimeAsync(1);
    expect(reads).toBe(4);
    expect(totals).toEqual([7, 9]);
    expect(shown.at(-1)).toEqual([[1, 5], [2, 4]]);
  });

  it.each([
    [DIRECTORY_KEY, [7, 3]],
    [null, [7, 3]],
    ['moxlin.lastSlot', [7]],
  ])('a storage change of %j counts what the directory now holds: %j', async (key, expected) => {
    await vi.advanceTimersByTimeAsync(0);
    accounts = [1]; // another tab signed account 2 out
    storage(key);
    await vi.advanceTimersByTimeAsync(RECOUNT_DELAY_MS);
    expect(totals).toEqual(expected);
  });

  it('counts nothing more once stopped', async () => {
    await vi.advanceTimersByTimeAsync(0);
    counter.stop();
    activity();
    await vi.advanceTimersByTimeAsync(RECOUNT_DELAY_MS);
    expect(reads).toBe(2);
  });
});
