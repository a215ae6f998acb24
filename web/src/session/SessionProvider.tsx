/**
 * The session provider. This build has no identity client yet, so nobody can be signed in and
 * the state is `signedOut`; the sign-in work replaces `initialSessionState` and the actions with
 * the real session load. Everything else reads the session only through this context.
 */
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import type { MeRecord, SessionContextValue, SessionState } from './sessionTypes';

export const SessionContext = createContext<SessionContextValue | null>(null);

function initialSessionState(): SessionState {
  return { status: 'signedOut' };
}

export function SessionProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<SessionState>(initialSessionState);
  const retry = useCallback(() => setState(initialSessionState()), []);
  const signOut = useCallback(async () => setState({ status: 'signedOut' }), []);
  const setMe = useCallback((me: MeRecord) => setState({ status: 'signedIn', me }), []);
  const value = useMemo(() => ({ state, retry, signOut, setMe }), [state, retry, signOut, setMe]);
  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>;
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
