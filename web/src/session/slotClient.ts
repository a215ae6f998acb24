/**
 * The identity client of one account slot, as the session logic uses it. The real one wraps the
 * identity provider's library (firebaseSlotClient.ts); tests use a fake with the same behaviour.
 */

export interface SlotUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

/**
 * A provider sign-in as the identity provider's popup or redirect runs it: the provider's
 * documented id (`google.com`, `apple.com`, `microsoft.com`, `github.com`), extra scopes and
 * the provider's own query parameters (hints, prompts).
 */
export interface ProviderRequest {
  providerId: string;
  scopes: string[];
  parameters: Record<string, string>;
}

/** A provider credential the identity client can restore and link later (its own JSON form). */
export type StoredCredential = Record<string, unknown>;

/** Why a sign-in failed, in the terms the sign-in pages need; `code` is the provider library's. */
export class SignInFailure extends Error {
  constructor(
    readonly code: string,
    readonly details: {
      /** The email the refused sign-in belongs to (account exists with another method). */
      email?: string | null;
      /** The refused provider credential, restorable by linkCredential. */
      credential?: StoredCredential | null;
      accessToken?: string | null;
      idToken?: string | null;
      /** Provider ids the identity provider names as the email's verified methods. */
      verifiedProviders?: string[];
    } = {},
  ) {
    super(code);
    this.name = 'SignInFailure';
  }
}

/** The code of any sign-in rejection: the library's `auth/...` code, or `unknown`. */
export function failureCode(error: unknown): string {
  if (error && typeof error === 'object' && typeof (error as { code?: unknown }).code === 'string') return (error as { code: string }).code;
  return 'unknown';
}

/** What a guard on a slot client rejects with: the identity provider's blocked-sign-in code. */
export const SIGN_IN_BLOCKED = 'auth/login-blocked';

export interface SlotClient {
  readonly slot: number;
  /** The user signed in on this slot right now, or null. */
  currentUser(): SlotUser | null;
  /** Settles once the client has restored its persisted user (currentUser is meaningful). */
  ready(): Promise<void>;
  /** Called with the user at once (after restoring) and at every change; returns the unsubscribe. */
  onAuthStateChanged(next: (user: SlotUser | null) => void, error: (cause: unknown) => void): () => void;
  /** The current user's ID token (refreshed by the library when expired), or null when signed out. */
  getIdToken(): Promise<string | null>;
  signOut(): Promise<void>;
  signInWithPassword(email: string, password: string): Promise<SlotUser>;
  /**
   * The provider's popup, or a redirect of the whole tab (which leaves the page: the promise
   * then never settles). Rejects with a SignInFailure.
   */
  signInWithProvider(request: ProviderRequest, how: 'popup' | 'redirect'): Promise<SlotUser>;
  /** The user a redirect sign-in brought back to this page, or null. Rejects with a SignInFailure. */
  redirectResult(): Promise<SlotUser | null>;
  /** Asks the identity provider itself to email a sign-in link (the code is handled in the app). */
  sendSignInLink(email: string, continueUrl: string): Promise<void>;
  isSignInLink(href: string): boolean;
  signInWithEmailLink(email: string, link: string): Promise<SlotUser>;
  /** The signed-in user's email when the identity provider has verified it, else null. */
  verifiedEmail(): string | null;
  /** Adds a stored provider credential to the signed-in user. */
  linkCredential(credential: StoredCredential): Promise<void>;
  /** The identity provider's sign-in methods of an email (may be empty when it keeps them private). */
  signInMethodsFor(email: string): Promise<string[]>;
  /** The signed-in user's refresh token, for handing the sign-in to the mobile app; null when signed out. */
  refreshToken(): string | null;
  /**
   * Until the returned function is called, any sign-in of a user for whom `accept` is false is
   * refused (with SIGN_IN_BLOCKED) before it takes effect.
   */
  guardUser(accept: (user: SlotUser) => boolean): () => void;
}

export type SlotClientFactory = (slot: number) => SlotClient;

/** One client per slot, created the first time the slot is needed. */
export class SlotClients {
  private readonly clients = new Map<number, SlotClient>();

  constructor(private readonly create: SlotClientFactory) {}

  get(slot: number): SlotClient {
    let client = this.clients.get(slot);
    if (!client) {
      client = this.create(slot);
      this.clients.set(slot, client);
    }
    return client;
  }

  /** The uid a slot's client holds once restored, or null; never throws. */
  async uidOf(slot: number): Promise<string | null> {
    try {
      const client = this.get(slot);
      await client.ready();
      return client.currentUser()?.uid ?? null;
    } catch {
      return null;
    }
  }
}
