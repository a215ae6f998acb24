/**
 * Boot order step 1 for sessions: the tab's slot from the address and storage, its identity
 * client, the token getter handed to the service client, the sign-in change watchers and, in
 * the dev stack, the end-to-end tests' sign-in.
 */
import { config } from '../config';
import { createFirebaseSlotClient } from './firebaseSlotClient';
import { navigateInPage, startSession, type SessionRuntime } from './runtime';
import { slotAtLoad } from './tabSlot';
import { installTestSignIn } from './testSignIn';

export function startPageSession(): SessionRuntime {
  const runtime = startSession({ slot: slotAtLoad(), createClient: createFirebaseSlotClient });
  if (config.authEmulator) {
    installTestSignIn(runtime, navigateInPage);
  }
  return runtime;
}
