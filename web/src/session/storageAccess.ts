/**
 * Reads and writes of local and session storage that never throw. Private modes, quotas and
 * blocked storage behave as if nothing were stored: a read gives null and a write is dropped.
 */

export type StorageArea = 'local' | 'session';

function area(which: StorageArea): Storage {
  return which === 'local' ? window.localStorage : window.sessionStorage;
}

export function readStored(which: StorageArea, key: string): string | null {
  try {
    return area(which).getItem(key);
  } catch {
    return null;
  }
}

/** Writes `value`, or removes the key when it is null. False when storage refused it. */
export function writeStored(which: StorageArea, key: string, value: string | null): boolean {
  try {
    if (value === null) area(which).removeItem(key);
    else area(which).setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Like readStored, but says whether the read worked at all (sign-in change detection needs it). */
export function readStoredStrict(which: StorageArea, key: string): { readable: true; value: string | null } | { readable: false } {
  try {
    return { readable: true, value: area(which).getItem(key) };
  } catch {
    return { readable: false };
  }
}
