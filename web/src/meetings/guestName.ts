/** The name a guest joins under: the last one used on this device comes first. */
export const GUEST_NAME_KEY = 'moxlin-guest-name';
export const GUEST_NAME_MAX = 40;
export const GUEST_NAME_NEEDED = 'Type your name to join, so people know who you are.';

function storedName(): string | null {
  try {
    return localStorage.getItem(GUEST_NAME_KEY) || null;
  } catch {
    return null;
  }
}

/** The stored last guest name, else the signed-in user's, else the one the link was made for. */
export function guestNameAtStart(signedInName: string | null, linkName: string | null): string {
  return (storedName() ?? signedInName ?? linkName ?? '').slice(0, GUEST_NAME_MAX);
}

export function rememberGuestName(name: string): void {
  try {
    localStorage.setItem(GUEST_NAME_KEY, name);
  } catch {
    // Only next time's prefilled name is lost.
  }
}
