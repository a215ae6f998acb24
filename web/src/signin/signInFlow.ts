/**
 * The sign-in page's one running attempt at a time, independent of any screen: which view shows,
 * which method is busy, the failure sentence, and what each button starts. Every method ends in
 * the same place: a successful sign-in goes through afterSignIn, a failure through the failure
 * table. Screens read `getState()` and call its actions.
 */
import { config } from '../config';
import type { AccountActions } from '../session/accounts';
import type { SlotClient } from '../session/slotClient';
import { recordExpectedSwitch, writeAddingSlot } from '../session/tabRecords';
import { afterSignIn } from './afterSignIn';
import { hostDesktopBridge } from './desktopBridge';
import { DesktopHandOff } from './desktopSignIn';
import { prefersRedirect, type DeviceFacts } from './device';
import { linkForCode, sendEmailLink } from './emailLink';
import { claimAutomaticStart } from './handOffRecords';
import { handOffKindOf } from './handOffTargets';
import { failureView, MOBILE_RETURN_FAILED } from './messages';
import type { SignInOutcome, TroubleReporter } from './outcomes';
import { pendingCredentials, type PendingCredentials } from './pendingCredential';
import { browserProviderSignIn, readRedirectSignIn } from './providerSignIn';
import { isProvider, type SignInMethod, type SignInProvider } from './providers';
import { troubleReporter } from './trouble';

export interface SignInSetup {
  client: SlotClient;
  slot: number;
  adding: boolean;
  native: boolean;
  next: string;
  desktop: boolean;
  device: DeviceFacts;
  accounts: AccountActions;
  navigate(path: string): void;
  /** Shows a sentence on this page (a toast). */
  notify(text: string): void;
  /** A provider to start by itself (hand-off flows). */
  autoProvider: string | null;
}

export type SignInView =
  | { kind: 'choose' }
  | { kind: 'waiting'; provider: SignInProvider; handOff: DesktopHandOff | null }
  | { kind: 'checkEmail'; email: string; relay: string }
  | { kind: 'accountExists'; email: string; provider: SignInProvider; methods: SignInMethod[] }
  | { kind: 'duplicate'; slot: number; name: string; email: string; method: SignInMethod | null };

export interface SignInFailureShown {
  message: string;
  microsoftHint: boolean;
}

export interface SignInFlowState {
  view: SignInView;
  /** The method whose attempt is running. */
  busy: SignInMethod | null;
  failure: SignInFailureShown | null;
  /** Why the code from the email link did not sign in. */
  codeError: string | null;
}

/** What the flow reaches outside itself; tests replace these. */
export interface SignInFlowParts {
  afterSignIn: typeof afterSignIn;
  handOff(provider: SignInProvider, client: SlotClient): DesktopHandOff;
  providerSignIn: typeof browserProviderSignIn;
  readRedirect: typeof readRedirectSignIn;
  sendLink: typeof sendEmailLink;
  linkForCode: typeof linkForCode;
  pending: PendingCredentials;
  reporter: typeof troubleReporter;
  claimAutomaticStart: typeof claimAutomaticStart;
  /** Leaves for an address outside the application (the mobile app's return). */
  leave(address: string): void;
}

const hostParts: SignInFlowParts = {
  afterSignIn,
  handOff: (provider, client) => new DesktopHandOff(provider, hostDesktopBridge, client),
  providerSignIn: browserProviderSignIn,
  readRedirect: readRedirectSignIn,
  sendLink: sendEmailLink,
  linkForCode,
  pending: pendingCredentials,
  reporter: troubleReporter,
  claimAutomaticStart,
  leave: (address) => window.location.assign(address),
};

const CHOOSE: SignInView = { kind: 'choose' };

export class SignInFlow {
  private state: SignInFlowState = { view: CHOOSE, busy: null, failure: null, codeError: null };
  private readonly listeners = new Set<() => void>();
  private readonly parts: SignInFlowParts;
  /** The page still shows this flow; answers that arrive later change nothing but a sign-in. */
  private shown = false;
  private began = false;

  constructor(
    private setup: SignInSetup,
    parts: Partial<SignInFlowParts> = {},
  ) {
    this.parts = { ...hostParts, ...parts };
  }

  getState = (): SignInFlowState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The page's latest setup: its navigate and notify may change from one render to the next. */
  update(setup: SignInSetup): void {
    this.setup = setup;
  }

  /**
   * The page shows the flow. The first time, a redirect's answer is read first, and a hand-off's
   * provider starts by itself once.
   */
  open(): void {
    this.shown = true;
    if (this.began) return;
    this.began = true;
    void this.begin();
  }

  close(): void {
    this.shown = false;
  }

  startProvider = async (provider: SignInProvider, hint: string | null = null): Promise<void> => {
    const s = this.setup;
    this.set({ failure: null, busy: provider });
    if (s.desktop) {
      const handOff = this.parts.handOff(provider, s.client);
      this.set({ view: { kind: 'waiting', provider, handOff } });
      await this.settle(await handOff.run());
      return;
    }
    if (s.native) this.set({ view: { kind: 'waiting', provider, handOff: null } });
    const outcome = await this.parts.providerSignIn(provider, {
      client: s.client,
      pending: this.parts.pending,
      report: this.report,
      redirect: this.redirect,
      hints: { hint, choosing: s.adding },
    });
    await this.settle(outcome);
  };

  sendLink = async (email: string): Promise<void> => {
    const s = this.setup;
    this.set({ failure: null, busy: 'email' });
    const origin = s.desktop ? config.webAppOrigin : window.location.origin;
    const sent = await this.parts.sendLink({ email, origin, next: s.next, slot: s.slot }, { client: s.client });
    if (!this.shown) return;
    if (sent.ok) this.set({ busy: null, codeError: null, view: { kind: 'checkEmail', email, relay: sent.value } });
    else this.set({ busy: null, view: CHOOSE, failure: { message: sent.message, microsoftHint: false } });
  };

  enterCode = async (email: string, relay: string, code: string): Promise<void> => {
    const s = this.setup;
    this.set({ codeError: null, busy: 'email' });
    const link = await this.parts.linkForCode(relay, code);
    if (!link.ok) {
      if (!this.shown) return;
      this.set({ busy: null, codeError: link.message });
      this.report('moxlin/relay-code', 'email');
      return;
    }
    recordExpectedSwitch();
    let outcome: SignInOutcome;
    try {
      outcome = { kind: 'signedIn', user: await s.client.signInWithEmailLink(email, link.value), method: 'email' };
    } catch (error) {
      if (!this.shown) return;
      const failed = (error as { code?: string }).code ?? 'unknown';
      this.report(failed, 'email');
      this.set({ busy: null, codeError: failureView(failed, { method: 'email', adding: s.adding, site: '' }).message });
      return;
    }
    await this.settle(outcome);
  };

  backToChoice = (): void => {
    this.set({ failure: null, view: CHOOSE });
  };

  private get redirect(): boolean {
    return this.setup.native || prefersRedirect(this.setup.device);
  }

  private readonly report: TroubleReporter = (code, method) =>
    this.parts.reporter({ adding: this.setup.adding, redirect: this.redirect, device: this.setup.device })(code, method);

  private async begin(): Promise<void> {
    const s = this.setup;
    const back = s.desktop ? null : await this.parts.readRedirect({ client: s.client, pending: this.parts.pending, report: this.report });
    if (back) {
      this.set({ busy: back.kind === 'signedIn' ? back.method : null });
      await this.settle(back);
      return;
    }
    const provider = s.autoProvider;
    if (s.native && isProvider(provider) && handOffKindOf(s.next) && this.parts.claimAutomaticStart(s.next, provider)) {
      await this.startProvider(provider);
    }
  }

  private async settle(outcome: SignInOutcome): Promise<void> {
    // A successful sign-in is finished even when the page moved on meanwhile (the session
    // loading the new user re-renders it): the credential link and return record depend on it.
    if (!this.shown && outcome.kind !== 'signedIn') return;
    switch (outcome.kind) {
      case 'redirecting':
        return;
      case 'accountExists':
        this.set({ busy: null, view: outcome });
        return;
      case 'failed':
        this.showFailure(outcome);
        return;
      case 'signedIn':
        await this.finish(outcome);
        return;
    }
  }

  private showFailure(outcome: Extract<SignInOutcome, { kind: 'failed' }>): void {
    const shown = failureView(outcome.code, { method: outcome.method, adding: this.setup.adding, site: new URL(config.publicSiteOrigin).hostname });
    const message = shown.message === null ? null : (outcome.message ?? shown.message);
    if (message !== null) this.report(outcome.code, outcome.method);
    this.set({ busy: null, view: CHOOSE, failure: message === null ? null : { message, microsoftHint: shown.microsoftHint } });
  }

  private async finish(outcome: Extract<SignInOutcome, { kind: 'signedIn' }>): Promise<void> {
    const s = this.setup;
    try {
      const after = await this.parts.afterSignIn(outcome.user, {
        client: s.client,
        slot: s.slot,
        adding: s.adding,
        native: s.native,
        duplicates: s.native ? 'switching' : 'reporting',
        next: s.next,
        accounts: s.accounts,
        pending: this.parts.pending,
        navigate: s.navigate,
        leave: this.parts.leave,
        notify: s.notify,
      });
      if (!this.shown || after.kind !== 'duplicate') return;
      // The slot is free again; keep it reserved for another try.
      writeAddingSlot(s.slot);
      this.set({ busy: null, view: { kind: 'duplicate', slot: after.slot, name: after.name, email: after.email, method: outcome.method } });
    } catch {
      if (!this.shown) return;
      this.set({ busy: null, view: CHOOSE, failure: { message: MOBILE_RETURN_FAILED, microsoftHint: false } });
    }
  }

  private set(change: Partial<SignInFlowState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
