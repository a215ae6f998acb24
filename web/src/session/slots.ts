/** Account slots: a browser profile or desktop client holds at most five signed-in accounts. */

export const SLOT_COUNT = 5;
export const ALL_SLOTS: readonly number[] = [0, 1, 2, 3, 4];

export const isSlot = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0 && (value as number) < SLOT_COUNT;

/** A slot written as text ("0" to "4"), or null for anything else. */
export function parseSlot(text: string | null | undefined): number | null {
  if (text === null || text === undefined || !/^[0-4]$/.test(text.trim())) return null;
  return Number(text.trim());
}

export const FIVE_ACCOUNTS_MESSAGE = 'You can be signed in to up to 5 accounts here. Sign out of one first.';
