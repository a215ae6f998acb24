/**
 * The live-call provider's interface: the window's one call session, which survives navigation.
 * Calls are not in this build: there is never a session, and beginning one rejects with a
 * sentence that says so.
 */
import { createContext, useContext, useMemo, type ReactNode } from 'react';

export interface CallSession {
  meetingId: string;
  deviceId: string;
  title: string;
  /** The workspace path `/p/<short id>`. */
  base: string;
  speak: boolean;
  convId: string | null;
}

export interface LiveCallValue {
  session: CallSession | null;
  begin(session: CallSession): Promise<void>;
  hangUp(): Promise<void>;
  /** The last path visited that was not a meeting page. */
  lastPlace(): string;
}

export const CALLS_NOT_BUILT = 'Calls are not available in this build yet.';

const LiveCallContext = createContext<LiveCallValue | null>(null);

export function LiveCallProvider({ children }: { children: ReactNode }) {
  const value = useMemo<LiveCallValue>(
    () => ({
      session: null,
      begin: () => Promise.reject(new Error(CALLS_NOT_BUILT)),
      hangUp: () => Promise.resolve(),
      lastPlace: () => '/',
    }),
    [],
  );
  return <LiveCallContext.Provider value={value}>{children}</LiveCallContext.Provider>;
}

export function useLiveCall(): LiveCallValue {
  const value = useContext(LiveCallContext);
  if (!value) throw new Error('useLiveCall needs LiveCallProvider');
  return value;
}
