/**
 * `/signin/desktop` and `/signin/mobile`: the browser half of an app's sign-in. With a provider
 * the browser signs in an added account first; otherwise the browser's own account is offered.
 * The page continues by itself only right after a sign-in that was made for it; any other
 * visit asks the user to confirm, because continuing hands the account to an app.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { Navigate, useLocation } from 'react-router';
import { ConnectionError } from '../screens/ConnectionError';
import { Spinner } from '../screens/Spinner';
import { desktopHandOff } from '../service/authCalls';
import { isServiceError } from '../service/serviceError';
import { nameWithEmail } from '../session/names';
import { pageSession } from '../session/runtime';
import { useAccounts, useSession } from '../session/SessionProvider';
import { approveForMobile, mobileReturnFor } from './afterSignIn';
import { clearNativeReturn, continuesByItself, readNativeReturn } from './handOffRecords';
import { desktopRequestOf, mobileRequestOf, nativeSignInAddress, signInAddressFor, type HandOffKind, type HandOffRequest } from './handOffTargets';
import { BROWSER_ACCOUNTS_FULL, DESKTOP_RETURN_FAILED, HAND_OFF_INVALID, MOBILE_HAND_OFF_INVALID, MOBILE_RETURN_FAILED } from './messages';
import { postToCallback, returnFormFields } from './returnForm';
import { SignInCard } from './SignInCard';

const TEXTS: Record<HandOffKind, { title: string; where: string; only: string; button: string; invalid: string; failed: string }> = {
  desktop: {
    title: 'Sign in to Moxlin desktop',
    where: 'in the desktop app on this computer.',
    only: 'Only continue if you just asked to sign in from Moxlin desktop. Close this tab to cancel.',
    button: 'Sign in to desktop',
    invalid: HAND_OFF_INVALID,
    failed: DESKTOP_RETURN_FAILED,
  },
  mobile: {
    title: 'Sign in to the Moxlin app',
    where: 'in the Moxlin app on your phone.',
    only: 'Only continue if you just asked to sign in from the Moxlin app. Close this tab to cancel.',
    button: 'Sign in to the app',
    invalid: MOBILE_HAND_OFF_INVALID,
    failed: MOBILE_RETURN_FAILED,
  },
};

/** Hands the browser's signed-in account to the app that asked. */
async function handBack(request: HandOffRequest): Promise<void> {
  if (request.kind === 'desktop') {
    const answer = await desktopHandOff();
    clearNativeReturn();
    postToCallback(request.callback!, returnFormFields(answer, request.state!));
    return;
  }
  const client = pageSession()?.tabClient;
  if (!client) throw new Error('No identity client on this page.');
  await approveForMobile(client, request.challenge!);
  clearNativeReturn();
  window.location.assign(mobileReturnFor(request.challenge!));
}

export function HandOffPage({ kind }: { kind: HandOffKind }) {
  const { search } = useLocation();
  const request = kind === 'desktop' ? desktopRequestOf(search) : mobileRequestOf(search);
  if (!request) {
    return (
      <SignInCard>
        <p role="alert" className="signin-failure">
          {TEXTS[kind].invalid}
        </p>
      </SignInCard>
    );
  }
  return request.provider ? <StartWithProvider request={request} /> : <ConfirmHandOff request={request} />;
}

/** Reserves an added browser account for the provider's sign-in and goes to it. */
function StartWithProvider({ request }: { request: HandOffRequest }) {
  const accounts = useAccounts();
  const [full, setFull] = useState(false);
  useEffect(() => {
    if (!accounts || !request.provider) return;
    let live = true;
    void accounts.beginAdding(request.target).then((start) => {
      if (!live) return;
      if (start.kind === 'full') setFull(true);
      else window.location.replace(nativeSignInAddress(request.provider!, request.target));
    });
    return () => {
      live = false;
    };
  }, [accounts, request.provider, request.target]);
  if (full) {
    return (
      <SignInCard>
        <p role="alert" className="signin-failure">
          {BROWSER_ACCOUNTS_FULL}
        </p>
      </SignInCard>
    );
  }
  return <Spinner />;
}

function ConfirmHandOff({ request }: { request: HandOffRequest }) {
  const { state } = useSession();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const texts = TEXTS[request.kind];

  const proceed = useCallback(async () => {
    setBusy(true);
    setError(null);
    try {
      await handBack(request);
    } catch (failure) {
      setBusy(false);
      setError(isServiceError(failure) ? failure.message : texts.failed);
    }
  }, [request, texts.failed]);

  const uid = state.status === 'signedIn' ? (pageSession()?.tabClient.currentUser()?.uid ?? null) : null;
  const automatic = state.status === 'signedIn' && continuesByItself(readNativeReturn(), request.target, uid);
  const started = useRef(false);
  useEffect(() => {
    if (!automatic || started.current) return;
    started.current = true;
    void proceed();
  }, [automatic, proceed]);

  switch (state.status) {
    case 'loading':
      return <Spinner />;
    case 'error':
      return <ConnectionError />;
    case 'signedOut':
      return <Navigate to={signInAddressFor(request.target)} replace />;
    case 'signedIn':
      break;
  }
  if (automatic && !error) return <Spinner />;
  return (
    <SignInCard labelledBy="hand-off-title" view="confirm">
      <header className="signin-head">
        <h1 id="hand-off-title">{texts.title}</h1>
        <p>
          Continue as {nameWithEmail(state.me.name, state.me.email)} {texts.where}
        </p>
      </header>
      <p className="signin-note">{texts.only}</p>
      <button type="button" className="primary btn-large btn-block" disabled={busy} aria-busy={busy} onClick={() => void proceed()}>
        {texts.button}
      </button>
      {error && (
        <p role="alert" className="signin-failure">
          {error}
        </p>
      )}
    </SignInCard>
  );
}
