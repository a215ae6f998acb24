/**
 * Addresses that sign-in links lead to. Every link the service makes or keeps goes back to the
 * web app's own origin (a setting), so no request can turn the service into a redirect to a
 * page of someone else's choosing.
 */
import { badRequest, ok, type Result } from '../http/failure.js';

/** Where a link made for an account (desktop hand-off, same email) lands when opened. */
export const finishPageOf = (webAppOrigin: string): string => new URL('/signin/finish', webAppOrigin).toString();

function onWebOrigin(address: string, webAppOrigin: string): URL | null {
  const url = URL.canParse(address) ? new URL(address) : null;
  return url && url.origin === webAppOrigin && !url.username && !url.password ? url : null;
}

/** The continue address of a requested link: on the web origin, naming the request's relay. */
export function checkContinueUrl(continueUrl: string, relay: string, webAppOrigin: string): Result<void> {
  const url = onWebOrigin(continueUrl, webAppOrigin);
  if (!url) return badRequest(`The address to come back to must be on ${webAppOrigin}.`);
  const named = url.searchParams.get('relay');
  if (named !== null && named !== relay) return badRequest('The address to come back to names another relay.');
  return ok(undefined);
}

/** A link handed over for the relay: the web app's finish page as a sign-in link for this nonce. */
export function checkRelayedLink(link: string, nonce: string, webAppOrigin: string): Result<void> {
  const url = onWebOrigin(link, webAppOrigin);
  const params = url?.searchParams;
  if (!url || params?.get('mode') !== 'signIn' || !params.get('oobCode') || params.get('relay') !== nonce) {
    return badRequest('That is not a sign-in link for this request.');
  }
  return ok(undefined);
}
