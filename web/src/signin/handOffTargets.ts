/**
 * The browser pages that hand a sign-in back to an app: which `next` values are such pages,
 * and the checks their parameters must pass before anything is sent anywhere.
 */
import { isProvider, type SignInProvider } from './providers';

export type HandOffKind = 'desktop' | 'mobile';

/** `/signin/desktop?…` or `/signin/mobile?…`: a sign-in that continues on a hand-off page. */
export function handOffKindOf(next: string): HandOffKind | null {
  const match = /^\/signin\/(desktop|mobile)\?/.exec(next);
  return match ? (match[1] as HandOffKind) : null;
}

// Only the host's own loopback listener: 127.0.0.1 with a port, the one path, nothing more.
const CALLBACK = /^http:\/\/127\.0\.0\.1:([1-9][0-9]{0,4})\/callback$/;
const STATE = /^[0-9a-f]{64}$/;
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;

export function isLoopbackCallback(callback: string | null): callback is string {
  const match = callback === null ? null : CALLBACK.exec(callback);
  return match !== null && Number(match[1]) <= 65_535;
}

export const isSignInState = (state: string | null): state is string => state !== null && STATE.test(state);

export const isMobileChallenge = (challenge: string | null): challenge is string => challenge !== null && CHALLENGE.test(challenge);

export interface HandOffRequest {
  kind: HandOffKind;
  /** This page without `provider`: where the sign-in comes back to. */
  target: string;
  provider: SignInProvider | null;
  /** Desktop: the loopback callback and the host's state token. */
  callback?: string;
  state?: string;
  /** Mobile: the app's challenge. */
  challenge?: string;
}

function withoutProvider(path: string, params: URLSearchParams): string {
  const kept = new URLSearchParams(params);
  kept.delete('provider');
  return `${path}?${kept.toString()}`;
}

const providerOf = (params: URLSearchParams): SignInProvider | null => {
  const provider = params.get('provider');
  return isProvider(provider) ? provider : null;
};

/** The request of `/signin/desktop`, or null when its callback or state is not acceptable. */
export function desktopRequestOf(search: string): HandOffRequest | null {
  const params = new URLSearchParams(search);
  const callback = params.get('callback');
  const state = params.get('state');
  if (!isLoopbackCallback(callback) || !isSignInState(state)) return null;
  return { kind: 'desktop', target: withoutProvider('/signin/desktop', params), provider: providerOf(params), callback, state };
}

/** The request of `/signin/mobile`, or null when its challenge is not acceptable. */
export function mobileRequestOf(search: string): HandOffRequest | null {
  const params = new URLSearchParams(search);
  const challenge = params.get('challenge');
  if (!isMobileChallenge(challenge)) return null;
  return { kind: 'mobile', target: withoutProvider('/signin/mobile', params), provider: providerOf(params), challenge };
}

/** The sign-in page of a hand-off with a provider: an added browser account, started at once. */
export const nativeSignInAddress = (provider: SignInProvider, target: string): string =>
  `/signin?add=1&native=1&provider=${provider}&next=${encodeURIComponent(target)}`;

export const signInAddressFor = (target: string): string => `/signin?next=${encodeURIComponent(target)}`;
