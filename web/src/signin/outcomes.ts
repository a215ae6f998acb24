/** How one sign-in attempt ended, as the sign-in pages act on it. */
import type { SlotUser } from '../session/slotClient';
import type { SignInMethod, SignInProvider } from './providers';

export type SignInOutcome =
  | { kind: 'signedIn'; user: SlotUser; method: SignInMethod }
  /** The tab is leaving for the provider's page. */
  | { kind: 'redirecting' }
  /** `message` replaces the failure table's sentence (the host's or the service's own words). */
  | { kind: 'failed'; code: string; method: SignInMethod | null; message?: string }
  /** The provider's email already has an account that signs in another way. */
  | { kind: 'accountExists'; email: string; provider: SignInProvider; methods: SignInMethod[] };

export type TroubleReporter = (code: string, method: SignInMethod | null) => void;
