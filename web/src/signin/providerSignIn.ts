/**
 * Provider sign-in where the identity provider's own pages run in this browser: a popup, or a
 * redirect of the tab (hand-off flows, phones, tablets, installed apps), and the answer a
 * redirect brings back. An email that already has an account with another method is joined
 * through the service when the refused sign-in proves the email, else the user is told which
 * way that account signs in.
 */
import { sameEmail as sameEmailCall } from '../service/authCalls';
import { failureCode, SignInFailure, type SlotClient } from '../session/slotClient';
import { recordExpectedSwitch } from '../session/tabRecords';
import { readRedirectUnderWay, writeRedirectUnderWay } from './emailLinkRecords';
import { ACCOUNT_EXISTS, NO_REDIRECT_RESULT, REDIRECT_TIMEOUT } from './messages';
import type { SignInOutcome, TroubleReporter } from './outcomes';
import type { PendingCredentials } from './pendingCredential';
import { isProvider, methodsOf, PROVIDER_ID, providerSettings, type ProviderHints, type SignInProvider } from './providers';

/** How long the answer of a redirect may take before the attempt counts as lost. */
export const REDIRECT_RESULT_LIMIT_MS = 20_000;

export interface ProviderSignInDeps {
  client: SlotClient;
  pending: PendingCredentials;
  report: TroubleReporter;
  sameEmail?: typeof sameEmailCall;
}

const asFailure = (error: unknown): SignInFailure => (error instanceof SignInFailure ? error : new SignInFailure(failureCode(error)));

/**
 * The refused credential waits to be linked in any case. When the refusal carries the email
 * and the provider's token, the service vouches for the email with a sign-in link; otherwise
 * the user is shown the methods the account has.
 */
export async function resolveAccountExists(provider: SignInProvider, failure: SignInFailure, deps: ProviderSignInDeps): Promise<SignInOutcome> {
  const { email, credential, accessToken, idToken, verifiedProviders = [] } = failure.details;
  // Without the email it belongs to, nothing could tell later whose account may take it.
  if (credential && email) deps.pending.store(credential, email, provider);
  const proof = provider === 'apple' ? idToken : accessToken;
  if (email && proof) {
    try {
      const answer = await (deps.sameEmail ?? sameEmailCall)({
        provider: PROVIDER_ID[provider],
        email,
        access_token: accessToken ?? '',
        id_token: provider === 'apple' ? (idToken ?? '') : '',
      });
      if (answer && typeof answer.link === 'string' && answer.link !== '') {
        const user = await deps.client.signInWithEmailLink(typeof answer.email === 'string' && answer.email ? answer.email : email, answer.link);
        deps.report('moxlin/same-email-joined', provider);
        return { kind: 'signedIn', user, method: provider };
      }
    } catch {
      // The service could not vouch for the email: the user signs in the other way themselves.
    }
  }
  if (!email) return { kind: 'failed', code: ACCOUNT_EXISTS, method: provider };
  const known = verifiedProviders.length > 0 ? verifiedProviders : await deps.client.signInMethodsFor(email).catch(() => [] as string[]);
  const methods = methodsOf(known);
  deps.report(`auth/account-exists ways=${known.length > 0 ? methods.join(',') : 'unknown'}`, provider);
  return { kind: 'accountExists', email, provider, methods };
}

async function afterFailure(provider: SignInProvider, error: unknown, deps: ProviderSignInDeps): Promise<SignInOutcome> {
  const failure = asFailure(error);
  if (failure.code === ACCOUNT_EXISTS) return resolveAccountExists(provider, failure, deps);
  return { kind: 'failed', code: failure.code, method: provider };
}

export async function browserProviderSignIn(
  provider: SignInProvider,
  { redirect, hints, ...deps }: ProviderSignInDeps & { redirect: boolean; hints: ProviderHints },
): Promise<SignInOutcome> {
  recordExpectedSwitch();
  const request = providerSettings(provider, hints);
  try {
    if (redirect) {
      writeRedirectUnderWay(provider);
      await deps.client.signInWithProvider(request, 'redirect');
      return { kind: 'redirecting' };
    }
    const user = await deps.client.signInWithProvider(request, 'popup');
    return { kind: 'signedIn', user, method: provider };
  } catch (error) {
    if (redirect) writeRedirectUnderWay(null);
    return afterFailure(provider, error, deps);
  }
}

/**
 * The answer of a redirect this tab started, or null when none was under way. A redirect that
 * comes back empty, or whose answer takes longer than the limit, failed.
 */
export async function readRedirectSignIn(deps: ProviderSignInDeps, limitMs = REDIRECT_RESULT_LIMIT_MS): Promise<SignInOutcome | null> {
  const provider = readRedirectUnderWay();
  if (provider === null) return null;
  writeRedirectUnderWay(null);
  // Only this page writes the mark; anything else in it is no sign-in of ours.
  if (!isProvider(provider)) return null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<'late'>((resolve) => {
    timer = setTimeout(() => resolve('late'), limitMs);
  });
  try {
    const user = await Promise.race([deps.client.redirectResult(), late]);
    if (user === 'late') return { kind: 'failed', code: REDIRECT_TIMEOUT, method: provider };
    if (user === null) return { kind: 'failed', code: NO_REDIRECT_RESULT, method: provider };
    return { kind: 'signedIn', user, method: provider };
  } catch (error) {
    return afterFailure(provider, error, deps);
  } finally {
    clearTimeout(timer);
  }
}
