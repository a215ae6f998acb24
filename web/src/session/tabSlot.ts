/**
 * The account slot of this tab, fixed when the page loads: an `account=<userId>` in the address
 * picks that account's slot; otherwise the slot the tab had; otherwise the slot last chosen in
 * any tab, if it still holds an account; otherwise 0.
 */
import { parseDirectory, DIRECTORY_KEY, type DirectoryEntry } from './accountDirectory';
import { parseSlot } from './slots';
import { EXPECT_SWITCH_KEY, LAST_SLOT_KEY, TAB_SLOT_KEY } from './tabRecords';

export interface TabSlotInput {
  /** The `account` query value, or null when the address has none. */
  account: string | null;
  /** `moxlin.slot` of this tab, as stored. */
  storedSlot: string | null;
  /** `moxlin.lastSlot`, as stored. */
  lastSlot: string | null;
  directory: DirectoryEntry[];
}

export interface TabSlotDecision {
  slot: number;
  /** Write the slot to `moxlin.slot`. */
  store: boolean;
  /** The tab changes account on purpose: record an expected switch before anything loads. */
  expectSwitch: boolean;
}

export function decideTabSlot({ account, storedSlot, lastSlot, directory }: TabSlotInput): TabSlotDecision {
  const stored = parseSlot(storedSlot);
  const named = account === null ? undefined : directory.find((e) => e.userId !== '' && e.userId === account);
  if (named) return { slot: named.slot, store: true, expectSwitch: named.slot !== stored };
  if (stored !== null) return { slot: stored, store: false, expectSwitch: false };
  const last = parseSlot(lastSlot);
  const slot = last !== null && directory.some((e) => e.slot === last) ? last : 0;
  return { slot, store: true, expectSwitch: false };
}

/** The address without its `account` parameter, or null when it had none. */
export function withoutAccountParameter(href: string): string | null {
  const url = new URL(href);
  if (!url.searchParams.has('account')) return null;
  url.searchParams.delete('account');
  return `${url.pathname}${url.search}${url.hash}`;
}

/**
 * Decides the slot of the page being loaded and applies it: the address loses `account`
 * (history replace), the slot and an expected switch are stored. Any storage error gives slot 0.
 */
export function slotAtLoad(now = Date.now()): number {
  const href = window.location.href;
  const cleaned = withoutAccountParameter(href);
  if (cleaned !== null) {
    try {
      window.history.replaceState(window.history.state, '', cleaned);
    } catch {
      // The address keeps the parameter; the slot is still chosen from it.
    }
  }
  try {
    const decision = decideTabSlot({
      account: new URL(href).searchParams.get('account'),
      storedSlot: window.sessionStorage.getItem(TAB_SLOT_KEY),
      lastSlot: window.localStorage.getItem(LAST_SLOT_KEY),
      directory: parseDirectory(window.localStorage.getItem(DIRECTORY_KEY)),
    });
    if (decision.expectSwitch) window.sessionStorage.setItem(EXPECT_SWITCH_KEY, String(now));
    if (decision.store) window.sessionStorage.setItem(TAB_SLOT_KEY, String(decision.slot));
    return decision.slot;
  } catch {
    return 0;
  }
}
