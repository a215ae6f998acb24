/**
 * Whether this browser profile holds a stored session, read without the identity client: the
 * landing page decisions must not wait for it. Unreadable storage counts as no session.
 */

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
