/**
 * The identity provider's web client behind the SlotClient interface. Slot 0 uses the default
 * app, slot n the app named `moxlin-<n+1>`, so each slot persists its own user. Persistence is
 * the library's standard browser order (IndexedDB, then local, then session storage) with its
 * popup and redirect handling; in the dev stack every client talks to the Auth emulator.
 */
import { getApp, getApps, initializeApp, type FirebaseApp } from 'firebase/app';
import type { FirebaseError } from 'firebase/app';
import {
  beforeAuthStateChanged,
  browserLocalPersistence,
  browserPopupRedirectResolver,
  browserSessionPersistence,
  connectAuthEmulator,
  fetchSignInMethodsForEmail,
  getRedirectResult,
  GithubAuthProvider,
  GoogleAuthProvider,
  indexedDBLocalPersistence,
  initializeAuth,
  isSignInWithEmailLink,
  linkWithCredential,
  OAuthCredential,
  OAuthProvider,
  sendSignInLinkToEmail,
  signInWithEmailAndPassword,
  signInWithEmailLink,
  signInWithPopup,
  signInWithRedirect,
  type Auth,
  type AuthProvider,
  type User,
} from 'firebase/auth';
import { config } from '../config';
import { SignInFailure, SIGN_IN_BLOCKED, type ProviderRequest, type SlotClient, type SlotUser, type StoredCredential } from './slotClient';

const DEFAULT_APP_NAME = '[DEFAULT]';

export const slotAppName = (slot: number): string => (slot === 0 ? DEFAULT_APP_NAME : `moxlin-${slot + 1}`);

const auths = new Map<number, Auth>();

function appFor(slot: number): FirebaseApp {
  const name = slotAppName(slot);
  if (getApps().some((app) => app.name === name)) return getApp(name);
  const options = { ...config.identityProvider };
  return slot === 0 ? initializeApp(options) : initializeApp(options, name);
}

/** The library's own client of a slot, for the sign-in pages' provider flows. */
export function firebaseAuthForSlot(slot: number): Auth {
  let auth = auths.get(slot);
  if (!auth) {
    auth = initializeAuth(appFor(slot), {
      persistence: [indexedDBLocalPersistence, browserLocalPersistence, browserSessionPersistence],
      popupRedirectResolver: browserPopupRedirectResolver,
    });
    if (config.authEmulator) connectAuthEmulator(auth, config.authEmulator, { disableWarnings: true });
    auths.set(slot, auth);
  }
  return auth;
}

const slotUser = (user: User | null): SlotUser | null =>
  user ? { uid: user.uid, email: user.email, displayName: user.displayName } : null;

function providerOf(request: ProviderRequest): AuthProvider {
  const provider =
    request.providerId === 'google.com'
      ? new GoogleAuthProvider()
      : request.providerId === 'github.com'
        ? new GithubAuthProvider()
        : new OAuthProvider(request.providerId);
  for (const scope of request.scopes) provider.addScope(scope);
  provider.setCustomParameters(request.parameters);
  return provider;
}

function refusedCredential(error: FirebaseError): OAuthCredential | null {
  const providerId = (error.customData?._tokenResponse as { providerId?: string } | undefined)?.providerId;
  try {
    if (providerId === 'google.com') return GoogleAuthProvider.credentialFromError(error);
    if (providerId === 'github.com') return GithubAuthProvider.credentialFromError(error);
    return OAuthProvider.credentialFromError(error);
  } catch {
    return null;
  }
}

/** The library's error as a SignInFailure, with what an email-already-in-use answer carries. */
export function signInFailureOf(error: unknown): SignInFailure {
  if (error instanceof SignInFailure) return error;
  const code = error && typeof error === 'object' && typeof (error as { code?: unknown }).code === 'string' ? (error as FirebaseError).code : 'unknown';
  if (code === 'unknown') return new SignInFailure(code);
  const firebaseError = error as FirebaseError;
  const customData = (firebaseError.customData ?? {}) as { email?: unknown; _tokenResponse?: { verifiedProvider?: unknown } };
  const credential = refusedCredential(firebaseError);
  const verified = customData._tokenResponse?.verifiedProvider;
  return new SignInFailure(code, {
    email: typeof customData.email === 'string' ? customData.email : null,
    credential: credential ? (credential.toJSON() as StoredCredential) : null,
    accessToken: credential?.accessToken ?? null,
    idToken: credential?.idToken ?? null,
    verifiedProviders: Array.isArray(verified) ? verified.filter((v): v is string => typeof v === 'string') : [],
  });
}

async function failingAs<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw signInFailureOf(error);
  }
}

export function createFirebaseSlotClient(slot: number): SlotClient {
  const auth = firebaseAuthForSlot(slot);
  return {
    slot,
    currentUser: () => slotUser(auth.currentUser),
    ready: () => auth.authStateReady(),
    onAuthStateChanged: (next, error) => auth.onAuthStateChanged((user) => next(slotUser(user)), error),
    getIdToken: async () => (auth.currentUser ? auth.currentUser.getIdToken() : null),
    signOut: () => auth.signOut(),
    signInWithPassword: async (email, password) => {
      const { user } = await signInWithEmailAndPassword(auth, email, password);
      return slotUser(user) as SlotUser;
    },
    signInWithProvider: (request, how) =>
      failingAs(async () => {
        if (how === 'redirect') {
          await signInWithRedirect(auth, providerOf(request));
          // The tab is on its way to the provider.
          return new Promise<never>(() => undefined);
        }
        const { user } = await signInWithPopup(auth, providerOf(request));
        return slotUser(user) as SlotUser;
      }),
    redirectResult: () => failingAs(async () => slotUser((await getRedirectResult(auth))?.user ?? null)),
    sendSignInLink: (email, continueUrl) => failingAs(() => sendSignInLinkToEmail(auth, email, { url: continueUrl, handleCodeInApp: true })),
    isSignInLink: (href) => isSignInWithEmailLink(auth, href),
    signInWithEmailLink: (email, link) =>
      failingAs(async () => {
        const { user } = await signInWithEmailLink(auth, email, link);
        return slotUser(user) as SlotUser;
      }),
    verifiedEmail: () => (auth.currentUser?.emailVerified ? auth.currentUser.email : null),
    linkCredential: (stored) =>
      failingAs(async () => {
        const credential = OAuthCredential.fromJSON(stored);
        if (!auth.currentUser || !credential) throw new SignInFailure('auth/invalid-credential');
        await linkWithCredential(auth.currentUser, credential);
      }),
    signInMethodsFor: (email) => failingAs(() => fetchSignInMethodsForEmail(auth, email)),
    refreshToken: () => auth.currentUser?.refreshToken ?? null,
    guardUser: (accept) =>
      beforeAuthStateChanged(auth, (user) => {
        const candidate = slotUser(user);
        if (candidate && !accept(candidate)) throw new SignInFailure(SIGN_IN_BLOCKED);
      }),
  };
}
