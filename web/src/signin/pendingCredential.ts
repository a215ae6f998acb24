/**
 * A provider credential that was refused because its email already had an account, kept until
 * the user signs in to that account another way and then linked to it. It lives in memory, in
 * this tab's session storage (survives a redirect) and in local storage (an email link opened
 * in another tab), each stamped with its time and the email it belongs to: a credential older
 * than 15 minutes is dropped wherever it is found, and it is linked only to an account whose
 * verified email is that email, so an abandoned attempt can never join whoever signs in next.
 */
import { readStored, writeStored } from '../session/storageAccess';
import type { StoredCredential } from '../session/slotClient';
import { isProvider, PROVIDER_LABEL, type SignInProvider } from './providers';

export const PENDING_CREDENTIAL_KEY = 'moxlin.pendingCredential';
export const PENDING_CREDENTIAL_TTL_MS = 900_000;

export interface PendingCredential {
  credential: StoredCredential;
  /** The email of the account the provider refused to create, which the credential belongs to. */
  email: string;
  provider: SignInProvider;
}

interface Stamped {
  at: number;
  c: StoredCredential;
  email: string;
  provider: SignInProvider;
}

/** A stored record; one without its email (written before emails were kept) cannot be checked and is not read. */
function parse(text: string | null): Stamped | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<Stamped> | null;
    if (!value || typeof value.at !== 'number' || !value.c || typeof value.c !== 'object') return null;
    if (typeof value.email !== 'string' || value.email === '' || !isProvider(value.provider)) return null;
    return { at: value.at, c: value.c, email: value.email, provider: value.provider };
  } catch {
    return null;
  }
}

/** True when the signed-in account's verified email is the one the credential belongs to. */
export const belongsTo = (pending: PendingCredential, verifiedEmail: string | null): boolean =>
  verifiedEmail !== null && verifiedEmail.trim().toLowerCase() === pending.email.trim().toLowerCase();

export const credentialNotLinked = ({ provider, email }: PendingCredential): string =>
  `Your ${PROVIDER_LABEL[provider]} sign-in was not added to this account: it is for ${email}. Sign in to ${email} and use ${PROVIDER_LABEL[provider]} again to add it.`;

export class PendingCredentials {
  private memory: Stamped | null = null;

  constructor(private readonly now: () => number = Date.now) {}

  store(credential: StoredCredential, email: string, provider: SignInProvider): void {
    const stamped: Stamped = { at: this.now(), c: credential, email, provider };
    this.memory = stamped;
    const text = JSON.stringify(stamped);
    writeStored('session', PENDING_CREDENTIAL_KEY, text);
    writeStored('local', PENDING_CREDENTIAL_KEY, text);
  }

  /** The freshest copy still within its time: memory, then this tab, then the browser. */
  read(): PendingCredential | null {
    const stored = [readStored('session', PENDING_CREDENTIAL_KEY), readStored('local', PENDING_CREDENTIAL_KEY)];
    for (const candidate of [this.memory, ...stored.map(parse)]) {
      if (candidate && this.fresh(candidate)) return { credential: candidate.c, email: candidate.email, provider: candidate.provider };
    }
    // Nothing usable: expired and unreadable copies go too.
    if (this.memory || stored.some((text) => text !== null)) this.clear();
    return null;
  }

  clear(): void {
    this.memory = null;
    writeStored('session', PENDING_CREDENTIAL_KEY, null);
    writeStored('local', PENDING_CREDENTIAL_KEY, null);
  }

  private fresh({ at }: Stamped): boolean {
    const age = this.now() - at;
    return age >= 0 && age < PENDING_CREDENTIAL_TTL_MS;
  }
}

/** This page's pending credential. */
export const pendingCredentials = new PendingCredentials();
