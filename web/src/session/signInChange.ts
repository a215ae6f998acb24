/**
 * Noticing that another tab or window changed who is signed in on this tab's slot. The slot's
 * session hint is the shared record; when it no longer names the user this tab's client holds,
 * the page reloads once so that it shows the slot's account as it is now.
 */
import { hintKey, readHintStrict } from './sessionHints';

export type HintRead = { readable: true; value: string | null } | { readable: false };

/**
 * True when the client has a user, the hint could be read, is not the legacy marker "1", and
 * does not name that user (a removed hint counts as a change).
 */
export function signInChanged(hint: HintRead, uid: string | null): boolean {
  if (uid === null || !hint.readable) return false;
  if (hint.value === '1') return false;
  return hint.value !== uid;
}

export const slotSignInChanged = (slot: number, uid: string | null): boolean => signInChanged(readHintStrict(slot), uid);

/**
 * Runs `check` whenever a change could have happened elsewhere: a storage event on the slot's
 * hint (or a storage clear), the document becoming visible, and the page being shown again.
 */
export function watchSignInChanges(slot: number, check: () => void): () => void {
  const key = hintKey(slot);
  const onStorage = (event: StorageEvent) => {
    if (event.key === null || event.key === key) check();
  };
  const onVisibility = () => {
    if (document.visibilityState === 'visible') check();
  };
  window.addEventListener('storage', onStorage);
  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('pageshow', check);
  return () => {
    window.removeEventListener('storage', onStorage);
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('pageshow', check);
  };
}
