/**
 * `/signin`: the provider buttons and the email link, the add-account variant, the accounts
 * still signed in on this browser, and the views of a running sign-in.
 */
import { useEffect, useMemo, useState } from 'react';
import { Navigate, useLocation, useNavigate } from 'react-router';
import { isDesktop } from '../bridge/desktop';
import { useFlash } from '../flash/FlashProvider';
import { Spinner } from '../screens/Spinner';
import type { DirectoryEntry } from '../session/accountDirectory';
import { firstName } from '../session/names';
import { pageSession } from '../session/runtime';
import { useAccounts, useSession } from '../session/SessionProvider';
import { safeNextPath, signInSlot } from '../session/signInTarget';
import { writeAddingSlot } from '../session/tabRecords';
import { CheckEmail } from './CheckEmail';
import { DesktopWaiting } from './DesktopWaiting';
import { currentDevice } from './device';
import { OtherAccounts, useOtherAccounts } from './OtherAccounts';
import { SignInCard } from './SignInCard';
import type { SignInSetup } from './signInFlow';
import { EmailLinkForm, ProviderButtons } from './SignInMethods';
import { AccountExistsNotice, DuplicateNotice, FailureNotice } from './SignInNotices';
import { troubleReporter } from './trouble';
import { useSignInFlow } from './useSignInFlow';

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
  const [{ view, busy, failure, codeError }, flow] = useSignInFlow(setup);
  const [email, setEmail] = useState('');
  const others = useOtherAccounts(setup.accounts);

  if (waitForSession && busy === null && view.kind === 'choose') return <Spinner />;
  if (view.kind === 'waiting') return <DesktopWaiting provider={view.provider} handOff={view.handOff} />;

  if (view.kind === 'checkEmail') {
    return <CheckEmail email={view.email} busy={busy === 'email'} error={codeError} onCode={(code) => void flow.enterCode(view.email, view.relay, code)} onBack={flow.backToChoice} />;
  }

  const continueAs = (entry: DirectoryEntry) => {
    if (setup.adding) writeAddingSlot(null);
    setup.accounts.switchToSlot(entry.slot, setup.next);
  };

  return (
    <SignInCard labelledBy="signin-title" view={view.kind}>
      <SignInHeading adding={setup.adding} signedInName={signedInName} />

      {view.kind === 'accountExists' && (
        <AccountExistsNotice
          view={view}
          busy={busy !== null}
          onMethod={(method) => void (method === 'email' ? flow.sendLink(view.email) : flow.startProvider(method, view.email))}
        />
      )}
      {view.kind === 'duplicate' && <DuplicateNotice view={view} onContinue={() => setup.accounts.switchToSlot(view.slot, setup.next)} />}

      <ProviderButtons busy={busy} onProvider={(provider) => void flow.startProvider(provider)} />
      <EmailLinkForm email={email} onEmail={setEmail} busy={busy} onSend={(address) => void flow.sendLink(address)} />

      {failure && <FailureNotice failure={failure} />}
      <OtherAccounts others={others} onContinue={continueAs} />
      {setup.adding && <CancelAdding setup={setup} />}
    </SignInCard>
  );
}

function SignInHeading({ adding, signedInName }: { adding: boolean; signedInName: string | null }) {
  if (!adding) {
    return (
      <header className="signin-head">
        <h1 id="signin-title">Come make something.</h1>
        <p>One tap and you're in. No password to invent, now or ever.</p>
      </header>
    );
  }
  return (
    <header className="signin-head">
      <h1 id="signin-title">Add another account</h1>
      <p>
        Sign in with the other account.
        {signedInName &&
          ` You stay signed in as ${signedInName} too, and you can switch between them from your account menu. Each tab shows the account you chose for it.`}
      </p>
    </header>
  );
}

function CancelAdding({ setup }: { setup: SignInSetup }) {
  return (
    <a
      className="signin-cancel"
      href={setup.next}
      onClick={(event) => {
        event.preventDefault();
        writeAddingSlot(null);
        setup.navigate(setup.next);
      }}
    >
      Cancel
    </a>
  );
}
