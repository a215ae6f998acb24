/**
 * The service's sign-in operations (`/auth/...`). Most run before anyone is signed in, or for a
 * sign-in that is not the tab's, so they go without the session's token: only the desktop
 * hand-off carries the browser's session, and the mobile approval the token of the account it
 * approves. Trouble reports never fail their caller.
 */
import { config } from '../config';
import { errorOf, servicePost } from './client';
import { unreachable } from './serviceError';

async function postAuth<T>(path: string, body: unknown, options: { token?: string | null; signal?: AbortSignal } = {}): Promise<T> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  let response: Response;
  try {
    response = await fetch(`${config.apiOrigin}/api/v1${path}`, {
      method: 'POST',
      headers,
      body: JSON.stringify(body),
      signal: options.signal ?? null,
    });
  } catch (error) {
    // The caller's own time-out or cancel is its business; anything else is no answer at all.
    if (options.signal?.aborted) throw options.signal.reason ?? error;
    throw unreachable();
  }
  let text: string;
  try {
    text = await response.text();
  } catch (error) {
    if (options.signal?.aborted) throw options.signal.reason ?? error;
    throw unreachable();
  }
  if (!response.ok) throw errorOf(response.status, text);
  if (text === '') return undefined as T;
  try {
    return JSON.parse(text) as T;
  } catch {
    throw errorOf(response.status, text);
  }
}

export interface EmailLinkRequest {
  email: string;
  continue_url: string;
  relay: string;
}

export const requestEmailLink = (request: EmailLinkRequest): Promise<unknown> => postAuth('/auth/email-link', request);

/** The link was opened in another browser: the service keeps it and answers a code for it. */
export const handRelay = (nonce: string, link: string): Promise<{ code?: unknown }> => postAuth('/auth/relay/hand', { nonce, link });

/** The code typed where the link was asked for; answers the link it stands for. */
export const takeRelay = (nonce: string, code: string, signal: AbortSignal): Promise<{ link?: unknown } | undefined> =>
  postAuth('/auth/relay/take', { nonce, code }, { signal });

export interface SameEmailRequest {
  provider: string;
  email: string;
  access_token: string;
  id_token: string;
}

/** A sign-in link for the account that already owns `email`, proven by the refused provider tokens. */
export const sameEmail = (request: SameEmailRequest): Promise<{ email?: unknown; link?: unknown } | undefined> =>
  postAuth('/auth/same-email', request);

/** The signed-in browser account as a desktop sign-in: `uid`, `email`, `link` (and whatever else it answers). */
export const desktopHandOff = (): Promise<Record<string, unknown> | undefined> => servicePost('/auth/desktop');

export interface MobileApproval {
  challenge: string;
  refresh_token: string;
  api_key: string;
}

export const approveMobile = (approval: MobileApproval, token: string | null): Promise<unknown> =>
  postAuth('/auth/mobile/approve', approval, { token });

export interface TroubleReport {
  code: string;
  method: string;
  redirect: boolean;
  adding: boolean;
  browser: string;
}

export function reportSignInTrouble(report: TroubleReport): void {
  postAuth('/auth/trouble', report).catch(() => undefined);
}
