/**
 * Session hints: `moxlin.session` (slot 0) and `moxlin.session.<slot>` hold the identity uid
 * signed in on each slot. Other tabs watch them to learn that a slot's user changed. They are
 * also read without the identity client, because the landing page decisions must not wait for it.
 */
import { readStored, readStoredStrict, writeStored } from './storageAccess';

const SESSION_KEY_PREFIXES = ['moxlin.session', 'firebase:authUser:'];

export function hasStoredSession(storage: () => Storage = () => localStorage): boolean {
  try {
    const store = storage();
    for (let i = 0; i < store.length; i += 1) {
      const key = store.key(i) ?? '';
      if (SESSION_KEY_PREFIXES.some((prefix) => key.startsWith(prefix))) return true;
    }
  } catch {
    // Private modes and blocked storage: as if nothing were stored.
  }
  return false;
}

export const hintKey = (slot: number): string => (slot === 0 ? 'moxlin.session' : `moxlin.session.${slot}`);

export const readHint = (slot: number): string | null => readStored('local', hintKey(slot));

/** The hint with whether storage could be read at all. */
export const readHintStrict = (slot: number) => readStoredStrict('local', hintKey(slot));

/** Writes the uid signed in on the slot, or removes the hint when nobody is. */
export function writeHint(slot: number, uid: string | null): void {
  writeStored('local', hintKey(slot), uid);
}
