/**
 * What this browser remembers about email links: the address the last link was asked for, and
 * the relay ids of links asked for here (a link opened in a browser whose list lacks its relay
 * was opened elsewhere).
 */
import { readStored, writeStored } from '../session/storageAccess';

export const EMAIL_FOR_SIGN_IN_KEY = 'moxlin.emailForSignIn';
export const RELAYS_KEY = 'moxlin.relays';
export const RELAY_LIST_LIMIT = 10;

export const readEmailForSignIn = (): string | null => readStored('local', EMAIL_FOR_SIGN_IN_KEY) || null;

export const writeEmailForSignIn = (email: string | null): void => void writeStored('local', EMAIL_FOR_SIGN_IN_KEY, email);

export function readRelays(): string[] {
  try {
    const value = JSON.parse(readStored('local', RELAYS_KEY) ?? '[]') as unknown;
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

/** A fresh relay id: a random UUID without its dashes (32 hexadecimal characters). */
export const newRelayId = (): string => crypto.randomUUID().replace(/-/g, '');

/** Puts a relay first in the list, which keeps the newest ten. */
export function rememberRelay(relay: string): void {
  const relays = [relay, ...readRelays().filter((r) => r !== relay)].slice(0, RELAY_LIST_LIMIT);
  writeStored('local', RELAYS_KEY, JSON.stringify(relays));
}

export const SIGN_IN_REDIRECT_KEY = 'moxlin.signInRedirect';

/** The provider of a redirect sign-in this tab started, or null. */
export const readRedirectUnderWay = (): string | null => readStored('session', SIGN_IN_REDIRECT_KEY);

export const writeRedirectUnderWay = (provider: string | null): void => void writeStored('session', SIGN_IN_REDIRECT_KEY, provider);
