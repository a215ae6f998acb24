/**
 * The sign-in page's one running attempt at a time: which view shows, which method is busy, the
 * failure sentence, and what each button starts. Every method ends in the same place: a
 * successful sign-in goes through afterSignIn, a failure through the failure table.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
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
import type { SignInOutcome } from './outcomes';
import { pendingCredentials } from './pendingCredential';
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

export function useSignInFlow(setup: SignInSetup) {
  const [view, setView] = useState<SignInView>({ kind: 'choose' });
  const [busy, setBusy] = useState<SignInMethod | null>(null);
  const [failure, setFailure] = useState<SignInFailureShown | null>(null);
  const [codeError, setCodeError] = useState<string | null>(null);
  const setupRef = useRef(setup);
  setupRef.current = setup;
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const redirect = setup.native || prefersRedirect(setup.device);
  const report = useCallback(
    (code: string, method: SignInMethod | null) => troubleReporter({ adding: setupRef.current.adding, redirect, device: setupRef.current.device })(code, method),
    [redirect],
  );

  const settle = useCallback(
    async (outcome: SignInOutcome): Promise<void> => {
      const s = setupRef.current;
      // A successful sign-in is finished even when the page moved on meanwhile (the session
      // loading the new user re-renders it): the credential link and return record depend on it.
      if (!alive.current && outcome.kind !== 'signedIn') return;
      switch (outcome.kind) {
        case 'redirecting':
          return;
        case 'accountExists':
          setBusy(null);
          setView(outcome);
          return;
        case 'failed': {
          setBusy(null);
          setView({ kind: 'choose' });
          const shown = failureView(outcome.code, { method: outcome.method, adding: s.adding, site: new URL(config.publicSiteOrigin).hostname });
          const message = shown.message === null ? null : (outcome.message ?? shown.message);
          if (message === null) {
            setFailure(null);
            return;
          }
          report(outcome.code, outcome.method);
          setFailure({ message, microsoftHint: shown.microsoftHint });
          return;
        }
        case 'signedIn': {
          try {
            const after = await afterSignIn(outcome.user, {
              client: s.client,
              slot: s.slot,
              adding: s.adding,
              native: s.native,
              duplicates: s.native ? 'switching' : 'reporting',
              next: s.next,
              accounts: s.accounts,
              pending: pendingCredentials,
              navigate: s.navigate,
              leave: (address) => window.location.assign(address),
              notify: s.notify,
            });
            if (!alive.current) return;
            if (after.kind === 'duplicate') {
              // The slot is free again; keep it reserved for another try.
              writeAddingSlot(s.slot);
              setBusy(null);
              setView({ kind: 'duplicate', slot: after.slot, name: after.name, email: after.email, method: outcome.method });
            }
          } catch {
            if (!alive.current) return;
            setBusy(null);
            setView({ kind: 'choose' });
            setFailure({ message: MOBILE_RETURN_FAILED, microsoftHint: false });
          }
          return;
        }
      }
    },
    [report],
  );

  const startProvider = useCallback(
    async (provider: SignInProvider, hint: string | null = null) => {
      const s = setupRef.current;
      setFailure(null);
      setBusy(provider);
      if (s.desktop) {
        const handOff = new DesktopHandOff(provider, hostDesktopBridge, s.client);
        setView({ kind: 'waiting', provider, handOff });
        await settle(await handOff.run());
        return;
      }
      if (s.native) setView({ kind: 'waiting', provider, handOff: null });
      const outcome = await browserProviderSignIn(provider, {
        client: s.client,
        pending: pendingCredentials,
        report,
        redirect,
        hints: { hint, choosing: s.adding },
      });
      await settle(outcome);
    },
    [settle, report, redirect],
  );

  const sendLink = useCallback(
    async (email: string) => {
      const s = setupRef.current;
      setFailure(null);
      setBusy('email');
      const origin = s.desktop ? config.webAppOrigin : window.location.origin;
      const sent = await sendEmailLink({ email, origin, next: s.next, slot: s.slot }, { client: s.client });
      if (!alive.current) return;
      setBusy(null);
      if (sent.ok) {
        setCodeError(null);
        setView({ kind: 'checkEmail', email, relay: sent.value });
      } else {
        setView({ kind: 'choose' });
        setFailure({ message: sent.message, microsoftHint: false });
      }
    },
    [],
  );

  const enterCode = useCallback(
    async (email: string, relay: string, code: string) => {
      const s = setupRef.current;
      setCodeError(null);
      setBusy('email');
      const link = await linkForCode(relay, code);
      if (!link.ok) {
        if (!alive.current) return;
        setBusy(null);
        setCodeError(link.message);
        report('moxlin/relay-code', 'email');
        return;
      }
      recordExpectedSwitch();
      try {
        const user = await s.client.signInWithEmailLink(email, link.value);
        await settle({ kind: 'signedIn', user, method: 'email' });
      } catch (error) {
        if (!alive.current) return;
        setBusy(null);
        const code = (error as { code?: string }).code ?? 'unknown';
        const shown = failureView(code, { method: 'email', adding: s.adding, site: '' });
        report(code, 'email');
        setCodeError(shown.message);
      }
    },
    [report, settle],
  );

  // After a redirect the answer is read first; a hand-off's provider starts by itself once.
  const began = useRef(false);
  useEffect(() => {
    if (began.current) return;
    began.current = true;
    const s = setupRef.current;
    void (async () => {
      const back = s.desktop ? null : await readRedirectSignIn({ client: s.client, pending: pendingCredentials, report });
      if (back) {
        setBusy(back.kind === 'signedIn' ? back.method : null);
        await settle(back);
        return;
      }
      const provider = s.autoProvider;
      if (s.native && isProvider(provider) && handOffKindOf(s.next) && claimAutomaticStart(s.next, provider)) {
        await startProvider(provider);
      }
    })();
  }, [report, settle, startProvider]);

  const backToChoice = useCallback(() => {
    setFailure(null);
    setView({ kind: 'choose' });
  }, []);

  return { view, busy, failure, codeError, startProvider, sendLink, enterCode, backToChoice };
}
