/**
 * What a tab remembers between a sign-in and the hand-off page it came from: the return record
 * (which page, which user, when), and that a hand-off's provider was started automatically once.
 */
import { readStored, writeStored } from '../session/storageAccess';

export const NATIVE_RETURN_KEY = 'moxlin.nativeReturn';
/** A hand-off page continues by itself only this soon after the sign-in it asked for. */
export const NATIVE_RETURN_WINDOW_MS = 120_000;

export interface NativeReturn {
  target: string;
  uid: string;
  at: number;
}

export function storeNativeReturn(target: string, uid: string, now = Date.now()): void {
  writeStored('session', NATIVE_RETURN_KEY, JSON.stringify({ target, uid, at: now }));
}

export function readNativeReturn(): NativeReturn | null {
  try {
    const value = JSON.parse(readStored('session', NATIVE_RETURN_KEY) ?? 'null') as Partial<NativeReturn> | null;
    if (!value || typeof value.target !== 'string' || typeof value.uid !== 'string' || typeof value.at !== 'number') return null;
    return { target: value.target, uid: value.uid, at: value.at };
  } catch {
    return null;
  }
}

export const clearNativeReturn = (): void => void writeStored('session', NATIVE_RETURN_KEY, null);

/** The record says this user just signed in for this very page. */
export function continuesByItself(record: NativeReturn | null, target: string, uid: string | null, now = Date.now()): boolean {
  if (!record || uid === null || record.uid !== uid || record.target !== target) return false;
  const age = now - record.at;
  return age >= 0 && age < NATIVE_RETURN_WINDOW_MS;
}

/** True the first time a hand-off's provider start is claimed in this tab; false afterwards. */
export function claimAutomaticStart(next: string, provider: string): boolean {
  const key = `moxlin.nativeProvider:${next}:${provider}`;
  if (readStored('session', key) === 'started') return false;
  // Storage that refuses the mark would start the provider on every visit; better not at all.
  return writeStored('session', key, 'started');
}
