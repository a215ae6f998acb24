/**
 * Password sign-in for the dev stack's end-to-end tests, installed only when the build talks to
 * the identity provider's emulator (never in production builds). It signs in on the slot the
 * sign-in page would use and then finishes exactly as the sign-in page does, so tests can drive
 * accounts before the sign-in page exists; the sign-in page's own flows replace it for users.
 */
import { recordExpectedSwitch } from './tabRecords';
import { safeNextPath, signInSlot } from './signInTarget';
import type { SessionRuntime } from './runtime';
import type { SignInCompletion } from './accounts';

export interface TestSignInResult {
  uid: string;
  slot: number;
  completion: SignInCompletion;
}

export interface TestSignInHook {
  signInWithPassword(email: string, password: string): Promise<TestSignInResult>;
}

declare global {
  interface Window {
    __MOXLIN_TEST__?: TestSignInHook;
  }
}

export function installTestSignIn(runtime: SessionRuntime, navigate: (path: string) => void): void {
  window.__MOXLIN_TEST__ = {
    async signInWithPassword(email, password) {
      const { slot } = signInSlot(window.location.href, runtime.slot);
      const next = safeNextPath(new URL(window.location.href).searchParams.get('next'));
      recordExpectedSwitch();
      const user = await runtime.clients.get(slot).signInWithPassword(email, password);
      const completion = await runtime.accounts.completeSignIn({ slot, mode: 'reporting', next });
      if (completion.kind === 'signedIn') navigate(completion.next);
      return { uid: user.uid, slot, completion };
    },
  };
}
