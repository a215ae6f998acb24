// Slot clients for tests: the identity provider's library is not loaded in unit tests, so these
// stand in for it with the same observable behaviour (a user per slot, change notifications,
// password sign-in against a shared set of accounts).
import type { SlotClient, SlotUser } from '../slotClient';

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

  async signOut() {
    this.signOuts += 1;
    this.setUser(null);
  }

  async signInWithPassword(email: string, password: string) {
    const account = this.accounts.find((a) => a.email === email && a.password === password);
    if (!account) throw Object.assign(new Error('Wrong email or password.'), { code: 'auth/invalid-credential' });
    this.setUser({ uid: account.uid, email: account.email, displayName: account.displayName });
    return this.user!;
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
