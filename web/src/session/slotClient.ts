/**
 * The identity client of one account slot, as the session logic uses it. The real one wraps the
 * identity provider's library (firebaseSlotClient.ts); tests use a fake with the same behaviour.
 */

export interface SlotUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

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
