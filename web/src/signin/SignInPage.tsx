/**
 * `/signin`: the provider buttons and the email link, the add-account variant, the accounts
 * still signed in on this browser, and the views of a running sign-in.
 */
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { Navigate, useLocation, useNavigate } from 'react-router';
import { isDesktop } from '../bridge/desktop';
import { config } from '../config';
import { useFlash } from '../flash/FlashProvider';
import { Spinner } from '../screens/Spinner';
import type { DirectoryEntry } from '../session/accountDirectory';
import { firstName } from '../session/names';
import { pageSession } from '../session/runtime';
import { useAccounts, useSession } from '../session/SessionProvider';
import { safeNextPath, signInSlot } from '../session/signInTarget';
import { writeAddingSlot } from '../session/tabRecords';
import { Avatar } from '../ui/Avatar';
import { CopyButton } from './CopyButton';
import { DesktopWaiting } from './DesktopWaiting';
import { DevMailboxHint } from './DevMailboxHint';
import { currentDevice } from './device';
import { duplicateDetail, MICROSOFT_APPROVAL_HINT } from './messages';
import { ProviderIcon } from './ProviderIcon';
import { methodLabel, PROVIDER_LABEL, PROVIDERS } from './providers';
import { SignInCard } from './SignInCard';
import { troubleReporter } from './trouble';
import { useSignInFlow, type SignInSetup } from './useSignInFlow';

export function SignInPage() {
  const { search } = useLocation();
  const { state } = useSession();
  const accounts = useAccounts();
  const runtime = pageSession();
  const navigate = useNavigate();
  const flash = useFlash();
  const params = useMemo(() => new URLSearchParams(search), [search]);
  const next = safeNextPath(params.get('next'));
  // The slot is fixed for this visit: the reserved adding slot with `add=1`, else the tab's.
  const target = useMemo(() => (runtime ? signInSlot(window.location.href, runtime.slot) : null), [runtime]);
  const addLost = params.get('add') === '1' && target !== null && !target.adding;

  useEffect(() => {
    if (addLost) troubleReporter({ adding: true, redirect: false, device: currentDevice() })('moxlin/add-slot-lost', null);
  }, [addLost]);

  if (!runtime || !accounts || !target) {
    return (
      <SignInCard>
        <p>Sign-in is not available on this page.</p>
      </SignInCard>
    );
  }
  if (!target.adding && state.status === 'signedIn') return <Navigate to={next} replace />;

  const setup: SignInSetup = {
    client: runtime.clients.get(target.slot),
    slot: target.slot,
    adding: target.adding,
    native: params.get('native') === '1',
    next,
    desktop: isDesktop(),
    device: currentDevice(),
    accounts,
    navigate: (path) => void navigate(path, { replace: true }),
    notify: flash.show,
    autoProvider: params.get('provider'),
  };
  const signedInName = state.status === 'signedIn' ? firstName(state.me.name, state.me.email) : null;
  const waitForSession = !target.adding && state.status === 'loading';
  return <SignInScreen setup={setup} signedInName={signedInName} waitForSession={waitForSession} />;
}

interface ScreenProps {
  setup: SignInSetup;
  signedInName: string | null;
  /** The session is still finding out whether this tab is signed in already. */
  waitForSession: boolean;
}

function SignInScreen({ setup, signedInName, waitForSession }: ScreenProps) {
  const flow = useSignInFlow(setup);
  const { view, busy, failure } = flow;
  const [email, setEmail] = useState('');
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  const accountsRef = useRef(setup.accounts);

  useEffect(() => {
    let live = true;
    accountsRef.current.otherSignedInAccounts().then(
      (entries) => live && setOthers(entries),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  if (waitForSession && busy === null && view.kind === 'choose') return <Spinner />;
  if (view.kind === 'waiting') return <DesktopWaiting provider={view.provider} handOff={view.handOff} />;

  if (view.kind === 'checkEmail') {
    return <CheckEmail email={view.email} busy={busy === 'email'} error={flow.codeError} onCode={(code) => void flow.enterCode(view.email, view.relay, code)} onBack={flow.backToChoice} />;
  }

  const cancelAdding = () => {
    writeAddingSlot(null);
    setup.navigate(setup.next);
  };
  const continueAs = (entry: DirectoryEntry) => {
    if (setup.adding) writeAddingSlot(null);
    setup.accounts.switchToSlot(entry.slot, setup.next);
  };
  const submitEmail = (event: FormEvent) => {
    event.preventDefault();
    if (email.trim() !== '') void flow.sendLink(email.trim());
  };

  return (
    <SignInCard labelledBy="signin-title" view={view.kind}>
      <header className="signin-head">
        {setup.adding ? (
          <>
            <h1 id="signin-title">Add another account</h1>
            <p>
              Sign in with the other account.
              {signedInName &&
                ` You stay signed in as ${signedInName} too, and you can switch between them from your account menu. Each tab shows the account you chose for it.`}
            </p>
          </>
        ) : (
          <>
            <h1 id="signin-title">Come make something.</h1>
            <p>One tap and you're in. No password to invent, now or ever.</p>
          </>
        )}
      </header>

      {view.kind === 'accountExists' && (
        <div className="signin-notice" role="alert">
          <h2>{view.email} already has a Moxlin account</h2>
          <p>It signs in another way. Sign in to it once that way, and {PROVIDER_LABEL[view.provider]} works for it from then on.</p>
          <div className="actions">
            {view.methods.map((method) => (
              <button
                key={method}
                type="button"
                className="btn-block"
                disabled={busy !== null}
                onClick={() => void (method === 'email' ? flow.sendLink(view.email) : flow.startProvider(method, view.email))}
              >
                Continue with {methodLabel(method)}
              </button>
            ))}
          </div>
        </div>
      )}

      {view.kind === 'duplicate' && (
        <div className="signin-notice" role="alert">
          <h2>Already signed in</h2>
          <p>No duplicate account was added.</p>
          <p>{duplicateDetail(view.method, view.name, view.email)}</p>
          <button type="button" className="btn-block" onClick={() => setup.accounts.switchToSlot(view.slot, setup.next)}>
            Continue as {firstName(view.name, view.email)}
          </button>
        </div>
      )}

      <div className="signin-providers">
        {PROVIDERS.map((provider) => (
          <button
            key={provider}
            type="button"
            className="provider-button btn-large btn-block"
            disabled={busy !== null}
            aria-busy={busy === provider}
            onClick={() => void flow.startProvider(provider)}
          >
            <ProviderIcon provider={provider} />
            Continue with {PROVIDER_LABEL[provider]}
            {busy === provider && '…'}
          </button>
        ))}
      </div>

      <form className="signin-email" onSubmit={submitEmail}>
        <p className="signin-divider">
          <span>or get a sign-in link</span>
        </p>
        <label className="field">
          Your email
          <input type="email" autoComplete="email" placeholder="you@example.com" value={email} onChange={(e) => setEmail(e.target.value)} />
        </label>
        <button type="submit" className="primary btn-large btn-block" disabled={busy !== null} aria-busy={busy === 'email'}>
          Email me a link
          {busy === 'email' && '…'}
        </button>
      </form>

      {failure && (
        <div className="signin-failure" role="alert">
          <p>{failure.message}</p>
          {failure.microsoftHint && (
            <p>
              {MICROSOFT_APPROVAL_HINT} <span className="signin-address">{`${config.webAppOrigin}/microsoft-approve`}</span>{' '}
              <CopyButton className="btn-small" text={`${config.webAppOrigin}/microsoft-approve`} copied="Copied" failed="Could not copy.">
                Copy
              </CopyButton>
            </p>
          )}
        </div>
      )}

      {others.length > 0 && (
        <div className="signin-others">
          <h2>Still signed in on this browser</h2>
          <ul>
            {others.map((entry) => (
              <li key={entry.slot}>
                <button type="button" className="signin-other btn-block" onClick={() => continueAs(entry)}>
                  <Avatar name={entry.name || entry.email} url={entry.avatar} size="sm" />
                  Continue as {entry.name || entry.email}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}

      {setup.adding && (
        <a
          className="signin-cancel"
          href={setup.next}
          onClick={(event) => {
            event.preventDefault();
            cancelAdding();
          }}
        >
          Cancel
        </a>
      )}
    </SignInCard>
  );
}

function CheckEmail({ email, busy, error, onCode, onBack }: { email: string; busy: boolean; error: string | null; onCode(code: string): void; onBack(): void }) {
  const [code, setCode] = useState('');
  return (
    <SignInCard labelledBy="check-email-title" view="checkEmail">
      <h1 id="check-email-title">Check your email</h1>
      <p>We sent a link to {email}. Tap it, and if it opens in another app or browser, it shows a 6-digit code. Type it here.</p>
      <DevMailboxHint />
      <form
        className="signin-email"
        onSubmit={(event) => {
          event.preventDefault();
          if (code.trim() !== '') onCode(code);
        }}
      >
        <label className="field">
          Code from the link
          <input className="signin-code-field" inputMode="numeric" autoComplete="one-time-code" maxLength={7} value={code} onChange={(e) => setCode(e.target.value)} />
        </label>
        <button type="submit" className="primary btn-large btn-block" disabled={busy} aria-busy={busy}>
          Sign in
        </button>
      </form>
      {error && (
        <p role="alert" className="signin-failure">
          {error}
        </p>
      )}
      <button type="button" className="ghost btn-block" onClick={onBack}>
        Use a different email
      </button>
    </SignInCard>
  );
}
