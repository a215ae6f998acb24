/**
 * The session provider: follows the tab slot's identity client through the session load and
 * offers the session state, `signOut`, `retry` and `setMe` to the whole application, plus the
 * account actions to the account menu. It also shows the two session dialogs: the account
 * changed elsewhere, and the first-time welcome question.
 */
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router';
import { fetchMe as fetchMeFromService, postArrivalRecord } from '../service/accountCalls';
import { arrivalRecord, refreshPushSubscription } from './accountHooks';
import type { AccountActions } from './accounts';
import { AccountChangedDialog } from './AccountChangedDialog';
import { pageSession, setInPageNavigation, type SessionRuntime } from './runtime';
import { startSessionLoad, type AccountChange } from './sessionLoad';
import type { MeRecord, SessionContextValue, SessionState } from './sessionTypes';
import { WelcomeModal } from './WelcomeModal';

export const SessionContext = createContext<SessionContextValue | null>(null);

/** The account actions of this page's session, for the account menu and the sign-in page. */
export const AccountsContext = createContext<AccountActions | null>(null);

function afterSignedIn(me: MeRecord): void {
  const record = arrivalRecord();
  if (record) postArrivalRecord(record).catch(() => undefined);
  refreshPushSubscription(me);
}

export interface SessionProviderProps {
  children: ReactNode;
  /** This page's session; tests pass one built on fake slot clients. */
  runtime?: SessionRuntime | null;
  fetchMe?: (signal: AbortSignal) => Promise<MeRecord>;
}

export function SessionProvider({ children, runtime = pageSession(), fetchMe = fetchMeFromService }: SessionProviderProps) {
  // Without a started session (components mounted on their own) there is no identity client,
  // so nobody can be signed in.
  const [state, setState] = useState<SessionState>(runtime ? { status: 'loading' } : { status: 'signedOut' });
  const [change, setChange] = useState<AccountChange | null>(null);
  const [round, setRound] = useState(0);
  const navigate = useNavigate();

  useEffect(() => {
    setInPageNavigation((path) => void navigate(path));
    return () => setInPageNavigation(null);
  }, [navigate]);

  useEffect(() => {
    if (!runtime) return undefined;
    return startSessionLoad({
      slot: runtime.slot,
      client: runtime.tabClient,
      fetchMe,
      setState,
      accountChanged: setChange,
      signedIn: afterSignedIn,
    });
  }, [runtime, fetchMe, round]);

  const retry = useCallback(() => setRound((n) => n + 1), []);
  const setMe = useCallback((me: MeRecord) => setState({ status: 'signedIn', me }), []);
  // With no account left the tab starts afresh on `/`: a new page keeps nothing of the signed-out
  // account in memory, and no page of it can redirect on its own while the sign-out settles.
  const signOut = useCallback(async () => {
    if (!runtime) return;
    if ((await runtime.accounts.signOutAccount()) === 'signedOut') runtime.loadPage('/');
  }, [runtime]);

  const value = useMemo(() => ({ state, retry, signOut, setMe }), [state, retry, signOut, setMe]);
  return (
    <SessionContext.Provider value={value}>
      <AccountsContext.Provider value={runtime?.accounts ?? null}>
        {children}
        {change && runtime && <AccountChangedDialog change={change} runtime={runtime} close={() => setChange(null)} />}
        {state.status === 'signedIn' && state.me.product_news_choice_pending && <WelcomeModal me={state.me} setMe={setMe} />}
      </AccountsContext.Provider>
    </SessionContext.Provider>
  );
}

export function useSession(): SessionContextValue {
  const session = useContext(SessionContext);
  if (!session) throw new Error('useSession needs the session provider above it.');
  return session;
}

/** The signed-in user's service id, or null. */
export function useSignedInUserId(): string | null {
  const { state } = useSession();
  return state.status === 'signedIn' ? state.me.id : null;
}

export const useAccounts = (): AccountActions | null => useContext(AccountsContext);
