/**
 * `/signin/finish`: an email link opened. Opened in the browser that asked for it, it signs in
 * here; opened anywhere else, the link is handed to the service and this page shows the code
 * to type where the link was asked for.
 */
import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { useFlash } from '../flash/FlashProvider';
import { useAccounts } from '../session/SessionProvider';
import { pageSession } from '../session/runtime';
import { safeNextPath } from '../session/signInTarget';
import { FIVE_ACCOUNTS_MESSAGE } from '../session/slots';
import { failureCode } from '../session/slotClient';
import { recordExpectedSwitch } from '../session/tabRecords';
import { afterSignIn } from './afterSignIn';
import { CopyButton } from './CopyButton';
import { codeForLink, finishStepOf } from './emailLink';
import { readEmailForSignIn, writeEmailForSignIn } from './emailLinkRecords';
import { finishSlotFor } from './finishSlot';
import { LINK_EMAIL_MISMATCH, LINK_EXPIRED } from './messages';
import { pendingCredentials } from './pendingCredential';
import { SignInCard } from './SignInCard';
import { LoadingSpinner } from '../ui/Spinner';

type FinishView =
  | { kind: 'working' }
  | { kind: 'code'; code: string }
  | { kind: 'askEmail'; error: string | null }
  | { kind: 'failed'; message: string };

export function FinishPage() {
  const runtime = pageSession();
  const accounts = useAccounts();
  const navigate = useNavigate();
  const flash = useFlash();
  const [view, setView] = useState<FinishView>({ kind: 'working' });
  // The address is read once: signing in may change it.
  const href = useRef(window.location.href).current;

  const signInHere = useCallback(
    async (email: string) => {
      if (!runtime || !accounts) return;
      setView({ kind: 'working' });
      const params = new URL(href).searchParams;
      const slot = await finishSlotFor(params.get('slot'), runtime.slot, runtime.clients);
      if (slot === null) {
        setView({ kind: 'failed', message: FIVE_ACCOUNTS_MESSAGE });
        return;
      }
      const client = runtime.clients.get(slot);
      recordExpectedSwitch();
      try {
        const user = await client.signInWithEmailLink(email, href);
        writeEmailForSignIn(null);
        await afterSignIn(user, {
          client,
          slot,
          adding: slot !== runtime.slot,
          native: false,
          duplicates: 'switching',
          next: safeNextPath(params.get('next')),
          accounts,
          pending: pendingCredentials,
          navigate: (path) => void navigate(path, { replace: true }),
          leave: (address) => window.location.assign(address),
          notify: flash.show,
        });
      } catch (error) {
        if (failureCode(error) === 'auth/invalid-email') setView({ kind: 'askEmail', error: LINK_EMAIL_MISMATCH });
        else setView({ kind: 'failed', message: LINK_EXPIRED });
      }
    },
    [runtime, accounts, href, navigate, flash],
  );

  const signInOnThisDevice = useCallback(() => {
    const email = readEmailForSignIn();
    if (email) void signInHere(email);
    else setView({ kind: 'askEmail', error: null });
  }, [signInHere]);

  const began = useRef(false);
  useEffect(() => {
    if (began.current || !runtime) return;
    began.current = true;
    const step = finishStepOf(href, (address) => runtime.tabClient.isSignInLink(address));
    if (step.kind === 'notALink') setView({ kind: 'failed', message: LINK_EXPIRED });
    else if (step.kind === 'signIn') signInOnThisDevice();
    else {
      void codeForLink(step.relay, href).then((answer) =>
        setView(answer.ok ? { kind: 'code', code: answer.value } : { kind: 'failed', message: answer.message }),
      );
    }
  }, [runtime, href, signInOnThisDevice]);

  if (!runtime || !accounts) {
    return (
      <SignInCard>
        <p>Sign-in is not available on this page.</p>
      </SignInCard>
    );
  }

  switch (view.kind) {
    case 'working':
      return (
        <SignInCard view="working">
          <div className="signin-working">
            <LoadingSpinner label="Signing you in" />
          </div>
        </SignInCard>
      );
    case 'failed':
      return (
        <SignInCard view="failed">
          <p role="alert" className="signin-failure">
            {view.message}
          </p>
          <a className="signin-cancel signin-next" href="/signin">
            Sign in
          </a>
        </SignInCard>
      );
    case 'code':
      return (
        <SignInCard labelledBy="relay-code-title" view="code">
          <header className="signin-head">
            <h1 id="relay-code-title">Type this code where you asked for the link</h1>
            <p>Go back to Moxlin, where you asked to sign in, and type this code there. It works for 30 minutes.</p>
          </header>
          <div className="signin-code-box">
            <CopyButton className="signin-code" text={view.code} copied="Copied" failed="Could not copy. Select the code and copy it.">
              {view.code}
            </CopyButton>
            <p className="signin-note">Tap or click to copy</p>
          </div>
          <button type="button" className="ghost btn-block" onClick={signInOnThisDevice}>
            Sign in on this device instead
          </button>
        </SignInCard>
      );
    case 'askEmail':
      return <ConfirmEmail error={view.error} onEmail={(email) => void signInHere(email)} />;
  }
}

function ConfirmEmail({ error, onEmail }: { error: string | null; onEmail(email: string): void }) {
  const [email, setEmail] = useState('');
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (email.trim() !== '') onEmail(email.trim());
  };
  return (
    <SignInCard view="askEmail">
      <form className="signin-email" onSubmit={submit}>
        <p>Confirm the email you asked the link for.</p>
        <label className="field">
          Your email
          <input type="email" autoComplete="email" placeholder="you@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
        </label>
        <button type="submit" className="primary btn-large btn-block">
          Sign me in
        </button>
        {error && (
          <p role="alert" className="signin-failure">
            {error}
          </p>
        )}
      </form>
    </SignInCard>
  );
}
