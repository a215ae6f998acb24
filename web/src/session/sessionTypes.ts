/** The session state every part of the application reads (through the session provider). */

/** The body of `GET /me`, as far as the application relies on it. */
export interface MeRecord {
  id: string;
  name: string;
  email: string;
  avatar_url?: string | null;
  product_news_choice_pending?: boolean;
}

export type SessionStatus = 'loading' | 'signedOut' | 'error' | 'signedIn';

export type SessionState =
  | { status: 'loading' }
  | { status: 'signedOut' }
  | { status: 'error' }
  | { status: 'signedIn'; me: MeRecord };

export interface SessionContextValue {
  state: SessionState;
  signOut(): Promise<void>;
  /** Runs the session load again (the connection error screen's "Try again"). */
  retry(): void;
  setMe(me: MeRecord): void;
}
