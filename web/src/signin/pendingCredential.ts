/**
 * A provider credential that was refused because its email already had an account, kept until
 * the user signs in to that account another way and then linked to it. It lives in memory, in
 * this tab's session storage (survives a redirect) and in local storage (an email link opened
 * in another tab), each stamped with its time: a credential older than 15 minutes is dropped
 * wherever it is found, so an abandoned attempt can never be linked to whoever signs in next.
 */
import { readStored, writeStored } from '../session/storageAccess';
import type { StoredCredential } from '../session/slotClient';

export const PENDING_CREDENTIAL_KEY = 'moxlin.pendingCredential';
export const PENDING_CREDENTIAL_TTL_MS = 900_000;

interface Stamped {
  at: number;
  c: StoredCredential;
}

function parse(text: string | null): Stamped | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<Stamped> | null;
    if (!value || typeof value.at !== 'number' || !value.c || typeof value.c !== 'object') return null;
    return { at: value.at, c: value.c };
  } catch {
    return null;
  }
}

export class PendingCredentials {
  private memory: Stamped | null = null;

  constructor(private readonly now: () => number = Date.now) {}

  store(credential: StoredCredential): void {
    const stamped: Stamped = { at: this.now(), c: credential };
    this.memory = stamped;
    const text = JSON.stringify(stamped);
    writeStored('session', PENDING_CREDENTIAL_KEY, text);
    writeStored('local', PENDING_CREDENTIAL_KEY, text);
  }

  /** The freshest copy still within its time: memory, then this tab, then the browser. */
  read(): StoredCredential | null {
    const candidates = [this.memory, parse(readStored('session', PENDING_CREDENTIAL_KEY)), parse(readStored('local', PENDING_CREDENTIAL_KEY))];
    for (const candidate of candidates) {
      if (candidate && this.fresh(candidate)) return candidate.c;
    }
    // Nothing usable: expired copies go too.
    if (candidates.some(Boolean)) this.clear();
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
