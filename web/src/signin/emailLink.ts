/**
 * Email links. The link's continue address is `/signin/finish` with a fresh relay id, so a link
 * opened in another browser or app can be handed back here as a short code; opened in this
 * browser it signs in directly.
 */
import { handRelay, requestEmailLink, takeRelay } from '../service/authCalls';
import { isServiceError } from '../service/serviceError';
import type { SlotClient } from '../session/slotClient';
import { newRelayId, readRelays, rememberRelay, writeEmailForSignIn } from './emailLinkRecords';
import { EMAIL_LINK_SEND_FAILED, RELAY_CODE_MESSAGES } from './messages';

export const RELAY_TAKE_LIMIT_MS = 15_000;

export function continueUrlFor({ origin, next, slot, relay }: { origin: string; next: string; slot: number; relay: string }): string {
  const url = new URL('/signin/finish', origin);
  if (next !== '/') url.searchParams.set('next', next);
  if (slot !== 0) url.searchParams.set('slot', String(slot));
  url.searchParams.set('relay', relay);
  return url.toString();
}

export type Result<T> = { ok: true; value: T } | { ok: false; message: string };

export interface SendLinkDeps {
  client: SlotClient;
  request?: typeof requestEmailLink;
}

/**
 * Asks for a link; when the service cannot send it (its own failure, or unreachable) the
 * identity provider sends one itself. Answers the relay id the link carries.
 */
export async function sendEmailLink(
  { email, origin, next, slot }: { email: string; origin: string; next: string; slot: number },
  { client, request = requestEmailLink }: SendLinkDeps,
): Promise<Result<string>> {
  const relay = newRelayId();
  rememberRelay(relay);
  const continueUrl = continueUrlFor({ origin, next, slot, relay });
  try {
    await request({ email, continue_url: continueUrl, relay });
  } catch (error) {
    if (!isServiceError(error) || (error.status !== 500 && error.status !== 0)) {
      return { ok: false, message: isServiceError(error) ? error.message : EMAIL_LINK_SEND_FAILED };
    }
    try {
      await client.sendSignInLink(email, continueUrl);
    } catch {
      return { ok: false, message: EMAIL_LINK_SEND_FAILED };
    }
  }
  writeEmailForSignIn(email);
  return { ok: true, value: relay };
}

function serviceMessageOf(error: unknown): string | null {
  if (!isServiceError(error)) return null;
  const message = error.data.message;
  return typeof message === 'string' && message !== '' ? message : null;
}

/** The sign-in link a code from another browser stands for. */
export async function linkForCode(relay: string, code: string, take: typeof takeRelay = takeRelay): Promise<Result<string>> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new DOMException('Checking the code took too long.', 'TimeoutError')), RELAY_TAKE_LIMIT_MS);
  try {
    const answer = await take(relay, code.trim(), abort.signal);
    const link = answer?.link;
    return typeof link === 'string' && link !== '' ? { ok: true, value: link } : { ok: false, message: RELAY_CODE_MESSAGES.noLink };
  } catch (error) {
    if (abort.signal.aborted) return { ok: false, message: RELAY_CODE_MESSAGES.timeout };
    if (isServiceError(error) && error.status === 0) return { ok: false, message: RELAY_CODE_MESSAGES.network };
    return { ok: false, message: serviceMessageOf(error) ?? RELAY_CODE_MESSAGES.unchecked };
  } finally {
    clearTimeout(timer);
  }
}

export type FinishStep =
  | { kind: 'notALink' }
  /** Opened in a browser that did not ask for it: hand it back as a code. */
  | { kind: 'relay'; relay: string }
  | { kind: 'signIn' };

export function finishStepOf(href: string, isSignInLink: (href: string) => boolean, relays: readonly string[] = readRelays()): FinishStep {
  if (!isSignInLink(href)) return { kind: 'notALink' };
  const relay = new URL(href).searchParams.get('relay');
  if (relay && !relays.includes(relay)) return { kind: 'relay', relay };
  return { kind: 'signIn' };
}

/** The code for a link opened here that another browser asked for. */
export async function codeForLink(relay: string, href: string, hand: typeof handRelay = handRelay): Promise<Result<string>> {
  try {
    const answer = await hand(relay, href);
    const code = answer?.code;
    if (typeof code === 'string' && code !== '') return { ok: true, value: code };
    return { ok: false, message: RELAY_CODE_MESSAGES.noLink };
  } catch (error) {
    if (isServiceError(error) && error.status === 0) return { ok: false, message: RELAY_CODE_MESSAGES.network };
    return { ok: false, message: serviceMessageOf(error) ?? RELAY_CODE_MESSAGES.unchecked };
  }
}
