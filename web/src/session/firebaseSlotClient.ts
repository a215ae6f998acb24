/**
 * The identity provider's web client behind the SlotClient interface. Slot 0 uses the default
 * app, slot n the app named `moxlin-<n+1>`, so each slot persists its own user. Persistence is
 * the library's standard browser order (IndexedDB, then local, then session storage) with its
 * popup and redirect handling; in the dev stack every client talks to the Auth emulator.
 */
import { getApp, getApps, initializeApp, type FirebaseApp } from 'firebase/app';
import {
  browserLocalPersistence,
  browserPopupRedirectResolver,
  browserSessionPersistence,
  connectAuthEmulator,
  indexedDBLocalPersistence,
  initializeAuth,
  signInWithEmailAndPassword,
  type Auth,
  type User,
} from 'firebase/auth';
import { config } from '../config';
import type { SlotClient, SlotUser } from './slotClient';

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
  };
}
