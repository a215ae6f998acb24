/**
 * What the service client needs from the session: a token for each call, a way to end the slot's
 * identity session when the service says it is over, and who is signed in (for the diagnostic
 * trail). The session connects itself once it has an identity client; until then nobody is
 * signed in.
 */
export interface ServiceSessionAccess {
  /** The tab slot's ID token, or null when signed out. May never settle (the page reloads). */
  getToken(): Promise<string | null | undefined>;
  /** A 401 with code `signed_out`: sign the slot's identity client out. Errors are swallowed. */
  signOutIdentity(): Promise<void>;
  /** The identity uid signed in on the tab's slot right now, or null (for the diagnostic trail). */
  currentUid(): string | null;
}

const SIGNED_OUT: ServiceSessionAccess = {
  getToken: async () => null,
  signOutIdentity: async () => undefined,
  currentUid: () => null,
};

let access: ServiceSessionAccess = SIGNED_OUT;

export function connectServiceSession(next: ServiceSessionAccess): void {
  access = next;
}

/** The connected session (or the signed-out stand-in). */
export function serviceSession(): ServiceSessionAccess {
  return access;
}

/** The uid signed in now, or null; a throwing session counts as nobody. */
export function signedInUid(): string | null {
  try {
    return access.currentUid();
  } catch {
    return null;
  }
}

/** Ends the slot's identity session without waiting for it and without letting it fail. */
export function endIdentitySession(): void {
  try {
    void access.signOutIdentity().catch(() => undefined);
  } catch {
    // A session that throws at once has nothing left to sign out.
  }
}
