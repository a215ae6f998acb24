/**
 * What one tab remembers about itself in session storage, and the profile-wide last slot.
 * Every read tolerates broken storage and damaged values.
 */
import { readStored, writeStored } from './storageAccess';
import { parseSlot } from './slots';

export const TAB_SLOT_KEY = 'moxlin.slot';
export const LAST_SLOT_KEY = 'moxlin.lastSlot';
export const EXPECT_SWITCH_KEY = 'moxlin.expectSwitch';
export const TAB_ACCOUNT_KEY = 'moxlin.tabAccount';
export const ADDING_KEY = 'moxlin.adding';

/** How long an account change this tab started itself keeps it from warning about the change. */
export const EXPECTED_SWITCH_WINDOW_MS = 600_000;

/** The tab was about to change its account itself (switch, add, sign in, sign out). */
export function recordExpectedSwitch(now = Date.now()): void {
  writeStored('session', EXPECT_SWITCH_KEY, String(now));
}

/** Whether an expected switch is pending; reading it uses it up. */
export function consumeExpectedSwitch(now = Date.now()): boolean {
  const stamp = Number(readStored('session', EXPECT_SWITCH_KEY));
  writeStored('session', EXPECT_SWITCH_KEY, null);
  if (!Number.isFinite(stamp) || stamp <= 0) return false;
  const age = now - stamp;
  return age >= 0 && age <= EXPECTED_SWITCH_WINDOW_MS;
}

/** The account this tab last showed. */
export interface TabAccount {
  uid: string;
  name: string;
  email: string;
}

export function readTabAccount(): TabAccount | null {
  try {
    const value = JSON.parse(readStored('session', TAB_ACCOUNT_KEY) ?? 'null') as Partial<TabAccount> | null;
    if (!value || typeof value.uid !== 'string' || value.uid === '') return null;
    return { uid: value.uid, name: typeof value.name === 'string' ? value.name : '', email: typeof value.email === 'string' ? value.email : '' };
  } catch {
    return null;
  }
}

export function writeTabAccount(account: TabAccount | null): void {
  writeStored('session', TAB_ACCOUNT_KEY, account ? JSON.stringify(account) : null);
}

export const readAddingSlot = (): number | null => parseSlot(readStored('session', ADDING_KEY));

export function writeAddingSlot(slot: number | null): void {
  writeStored('session', ADDING_KEY, slot === null ? null : String(slot));
}

export const readLastSlot = (): number | null => parseSlot(readStored('local', LAST_SLOT_KEY));
