// Slot clients for tests: the identity provider's library is not loaded in unit tests, so these
// stand in for it with the same observable behaviour (a user per slot, change notifications,
// password sign-in against a shared set of accounts, provider and email-link sign-in, linking
// and guards).
import { SignInFailure, SIGN_IN_BLOCKED, type ProviderRequest, type SlotClient, type SlotUser, type StoredCredential } from '../slotClient';

export interface FakeAccount {
  uid: string;
  email: string;
  password: string;
  displayName: string;
}

export class FakeSlotClient implements SlotClient {
  private user: SlotUser | null = null;
  private readonly listeners = new Set<{ next: (u: SlotUser | null) => void; error: (e: unknown) => void }>();
  /** Replace to hold token requests (for the sign-out budget). */
  tokenFor: (user: SlotUser) => Promise<string | null> = async (user) => `token-${user.uid}`;
  signOuts = 0;
  /** What the next provider popup does: sign in this account, or fail. */
  providerAnswer: FakeAccount | SignInFailure = new SignInFailure('auth/popup-closed-by-user');
  /** What a redirect brought back (read once), or a failure, or a promise that never settles. */
  redirectAnswer: FakeAccount | SignInFailure | null | 'hang' = null;
  readonly providerRequests: { request: ProviderRequest; how: 'popup' | 'redirect' }[] = [];
  readonly sentLinks: { email: string; continueUrl: string }[] = [];
  readonly linked: StoredCredential[] = [];
  /** Sign-in links this fake accepts, each for one email. */
  readonly validLinks = new Map<string, string>();
  private readonly guards = new Set<(user: SlotUser) => boolean>();

  constructor(
    readonly slot: number,
    private readonly accounts: FakeAccount[] = [],
  ) {}

  currentUser = () => this.user;
  ready = async () => undefined;

  onAuthStateChanged(next: (u: SlotUser | null) => void, error: (e: unknown) => void) {
    const listener = { next, error };
    this.listeners.add(listener);
    queueMicrotask(() => this.listeners.has(listener) && next(this.user));
    return () => void this.listeners.delete(listener);
  }

  getIdToken = async () => (this.user ? this.tokenFor(this.user) : null);

  /** Whether the identity provider counts the signed-in user's email as verified. */
  emailVerified = true;
  verifiedEmail = () => (this.user && this.emailVerified ? this.user.email : null);

  async signOut() {
    this.signOuts += 1;
    this.setUser(null);
  }

  async signInWithPassword(email: string, password: string) {
    const account = this.accounts.find((a) => a.email === email && a.password === password);
    if (!account) throw Object.assign(new Error('Wrong email or password.'), { code: 'auth/invalid-credential' });
    return this.signInAs(account);
  }

  async signInWithProvider(request: ProviderRequest, how: 'popup' | 'redirect') {
    this.providerRequests.push({ request, how });
    if (how === 'redirect') return new Promise<never>(() => undefined);
    if (this.providerAnswer instanceof SignInFailure) throw this.providerAnswer;
    return this.signInAs(this.providerAnswer);
  }

  async redirectResult() {
    const answer = this.redirectAnswer;
    this.redirectAnswer = null;
    if (answer === 'hang') return new Promise<never>(() => undefined);
    if (answer instanceof SignInFailure) throw answer;
    return answer ? this.signInAs(answer) : null;
  }

  async sendSignInLink(email: string, continueUrl: string) {
    this.sentLinks.push({ email, continueUrl });
  }

  isSignInLink = (href: string) => new URL(href).searchParams.get('mode') === 'signIn';

  async signInWithEmailLink(email: string, link: string) {
    const owner = this.validLinks.get(link);
    if (owner === undefined) throw new SignInFailure('auth/invalid-action-code');
    if (owner !== email) throw new SignInFailure('auth/invalid-email');
    const account = this.accounts.find((a) => a.email === email);
    if (!account) throw new SignInFailure('auth/user-not-found');
    this.validLinks.delete(link);
    return this.signInAs(account);
  }

  async linkCredential(credential: StoredCredential) {
    if (!this.user) throw new SignInFailure('auth/no-current-user');
    this.linked.push(credential);
  }

  signInMethods: Record<string, string[]> = {};
  signInMethodsFor = async (email: string) => this.signInMethods[email] ?? [];

  refreshToken = () => (this.user ? `refresh-${this.user.uid}` : null);

  guardUser(accept: (user: SlotUser) => boolean) {
    this.guards.add(accept);
    return () => void this.guards.delete(accept);
  }

  private signInAs(account: FakeAccount): SlotUser {
    const user = userOf(account);
    for (const accept of this.guards) if (!accept(user)) throw new SignInFailure(SIGN_IN_BLOCKED);
    this.setUser(user);
    return user;
  }

  /** The slot's user changes, as when another tab signs in or out on it. */
  setUser(user: SlotUser | null) {
    this.user = user;
    for (const l of this.listeners) l.next(user);
  }

  fail(error: unknown) {
    for (const l of this.listeners) l.error(error);
  }
}

export const userOf = (account: FakeAccount): SlotUser => ({ uid: account.uid, email: account.email, displayName: account.displayName });
