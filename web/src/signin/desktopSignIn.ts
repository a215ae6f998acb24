/**
 * Provider sign-in in the desktop client: the host runs it in the system browser and hands back
 * an email sign-in link for the account the browser approved. While the host waits, the page
 * offers to reopen or copy the address the host opened. The link is accepted only for the uid
 * the host returned: a guard on the slot client refuses anyone else before they are signed in.
 */
import { SignInCancelledError, type BrowserSignInResult } from '../bridge/commands';
import { failureCode, type SlotClient } from '../session/slotClient';
import { recordExpectedSwitch } from '../session/tabRecords';
import type { SignInOutcome } from './outcomes';
import type { SignInProvider } from './providers';

export const BROWSER_DID_NOT_OPEN = 'Your browser could not open automatically. Copy the sign-in link and paste it into your browser on this computer.';
export const REOPEN_FAILED = 'Copy the sign-in link and paste it into your browser on this computer.';
export const LINK_COPIED = 'Sign-in link copied. Paste it into your browser on this computer.';
export const COPY_FAILED = 'Could not copy the link. Select the address below and copy it.';

/** The host's side of the hand-off, as the page reaches it. */
export interface DesktopBridge {
  browserSignIn(provider: SignInProvider): Promise<BrowserSignInResult>;
  cancelBrowserSignIn(): Promise<void>;
  /** Listens to `desktop-sign-in-url`; returns the stop function. */
  onSignInUrl(handler: (url: string) => void): () => void;
  /** Listens to `desktop-sign-in-browser-error`; returns the stop function. */
  onBrowserError(handler: () => void): () => void;
  openExternal(url: string): Promise<void>;
  copyText(text: string): Promise<void>;
}

export interface DesktopWait {
  provider: SignInProvider;
  /** The address the host opened, once it said so. */
  url: string | null;
  /** One line of advice or confirmation, or null. */
  status: string | null;
}

/** Signs in with the host's link, refusing any account but the one the browser approved. */
export async function signInWithApprovedLink(client: SlotClient, result: BrowserSignInResult, provider: SignInProvider): Promise<SignInOutcome> {
  const release = client.guardUser((user) => user.uid === result.uid);
  try {
    const user = await client.signInWithEmailLink(result.email, result.link);
    return { kind: 'signedIn', user, method: provider };
  } catch (error) {
    // A refused account comes back as SIGN_IN_BLOCKED, which the page words as a mismatch.
    return { kind: 'failed', code: failureCode(error), method: provider };
  } finally {
    release();
  }
}

export class DesktopHandOff {
  private wait: DesktopWait;
  private readonly watchers = new Set<(wait: DesktopWait) => void>();

  constructor(
    readonly provider: SignInProvider,
    private readonly bridge: DesktopBridge,
    private readonly client: SlotClient,
  ) {
    this.wait = { provider, url: null, status: null };
  }

  get state(): DesktopWait {
    return this.wait;
  }

  /** Calls `watcher` with every change of the waiting screen; returns the stop function. */
  watch(watcher: (wait: DesktopWait) => void): () => void {
    this.watchers.add(watcher);
    return () => void this.watchers.delete(watcher);
  }

  async run(): Promise<SignInOutcome> {
    recordExpectedSwitch();
    const stops = [
      this.bridge.onSignInUrl((url) => this.update({ url: typeof url === 'string' ? url : null, status: null })),
      this.bridge.onBrowserError(() => this.update({ status: BROWSER_DID_NOT_OPEN })),
    ];
    try {
      let result: BrowserSignInResult;
      try {
        result = await this.bridge.browserSignIn(this.provider);
      } catch (error) {
        // The user's own cancel reads like closing a popup: nothing to say.
        if (error instanceof SignInCancelledError) return { kind: 'failed', code: error.code, method: this.provider };
        const sentence = typeof error === 'string' && error !== '' ? error : undefined;
        return { kind: 'failed', code: 'moxlin/desktop-sign-in', method: this.provider, message: sentence };
      }
      return await signInWithApprovedLink(this.client, result, this.provider);
    } finally {
      for (const stop of stops) stop();
    }
  }

  /** "Cancel sign-in": the host ends its wait, and run() resolves as a silent cancel. */
  cancel(): void {
    this.bridge.cancelBrowserSignIn().catch(() => undefined);
  }

  async reopen(): Promise<void> {
    if (!this.wait.url) return;
    try {
      await this.bridge.openExternal(this.wait.url);
    } catch {
      this.update({ status: REOPEN_FAILED });
    }
  }

  async copy(): Promise<void> {
    if (!this.wait.url) return;
    try {
      await this.bridge.copyText(this.wait.url);
      this.update({ status: LINK_COPIED });
    } catch {
      this.update({ status: COPY_FAILED });
    }
  }

  private update(change: Partial<DesktopWait>): void {
    this.wait = { ...this.wait, ...change };
    for (const watcher of this.watchers) watcher(this.wait);
  }
}
