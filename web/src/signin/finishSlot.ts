/**
 * The slot an email link opened in this browser signs in on: the one it names when that slot
 * holds nobody, else the first slot that holds nobody, so that opening a link never signs out
 * an account that is already here. Null when all five are taken.
 */
import { parseSlot, ALL_SLOTS } from '../session/slots';
import type { SlotClients } from '../session/slotClient';

export async function finishSlotFor(named: string | null, tabSlot: number, clients: SlotClients): Promise<number | null> {
  const wanted = parseSlot(named) ?? 0;
  const order = [wanted, tabSlot, ...ALL_SLOTS].filter((slot, i, all) => all.indexOf(slot) === i);
  for (const slot of order) {
    if ((await clients.uidOf(slot)) === null) return slot;
  }
  return null;
}
