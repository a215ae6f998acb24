/**
 * The window's one call: the call engine, its in-call extras and the current call session, kept
 * above the routes so a call survives navigation. It tells the service when this device leaves a
 * meeting's call, and remembers the last place outside meeting pages to go back to.
 */
import { createContext, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { currentWindowRole, type WindowRole } from '../bridge/desktop';
import { closeThisWindow } from '../bridge/windowOps';
import { tellCallLeft } from '../service/callDeparture';
import { SessionContext } from '../session/SessionProvider';
import { createCallEngine } from './engine/engine';
import { createCallExtras } from './engine/extras';
import type { CallEngine, CallExtras } from './engine/types';
import { useCallState } from './engine/useCallState';

export interface CallSession {
  meetingId: string;
  deviceId: string;
  title: string;
  /** The workspace path `/p/<short id>`. */
  base: string;
  speak: boolean;
  convId: string | null;
  /** A voice-only call. */
  voice?: boolean;
  /** The conversation a call was started from, if any. */
  calledFrom?: string | null;
  direct?: boolean;
  dialing?: boolean;
}

export interface LiveCallValue {
  /** The window's call engine. */
  call: CallEngine;
  /** Hands, reactions, recording flags and agenda ticks of the call. */
  extras: CallExtras;
  session: CallSession | null;
  /** The meeting this window handed to a call window, if it did. */
  releasedMeeting: string | null;
  begin(session: CallSession): Promise<void>;
  hangUp(): Promise<void>;
  /** Hands the call to a call window: leaves here without telling the service. */
  releaseToWindow(): Promise<void>;
  /** The last path (with its query) visited that was not a meeting page. */
  lastPlace(): string;
}

/** Kept for pages built before the engine: the provider now always has one. */
export const CALLS_NOT_BUILT = 'Calls are not available in this build yet.';

const MEETING_PAGE = /\/meetings\/[^/]+\/?$/;
export const isMeetingPage = (path: string): boolean => MEETING_PAGE.test(path);

const LiveCallContext = createContext<LiveCallValue | null>(null);

export interface LiveCallProviderProps {
  children: ReactNode;
  /** Stand-ins for tests; by default the window's own engine, role and close. */
  engine?: CallEngine;
  windowRole?: WindowRole;
  closeWindow?: () => Promise<void>;
}

export function LiveCallProvider({ children, engine, windowRole = currentWindowRole(), closeWindow = closeThisWindow }: LiveCallProviderProps) {
  const signedIn = useContext(SessionContext)?.state;
  const user = useRef('guest');
  user.current = signedIn?.status === 'signedIn' ? signedIn.me.id : 'guest';
  const [call] = useState(() => engine ?? createCallEngine({ user: () => user.current }));
  const [extras] = useState(() => createCallExtras(call));
  const [session, setSession] = useState<CallSession | null>(null);
  const [releasedMeeting, setReleasedMeeting] = useState<string | null>(null);
  const { status } = useCallState(call);
  const { pathname, search } = useLocation();
  const navigate = useNavigate();
  const place = useRef('/');
  const sessionNow = useRef(session);
  sessionNow.current = session;

  // Unmounting (the window closing) disconnects; the engine itself stays usable, since React's
  // strict mode mounts the provider again once.
  useEffect(() => () => call.dispose(), [call]);

  useEffect(() => {
    if (!isMeetingPage(pathname)) place.current = pathname + search;
  }, [pathname, search]);

  // The service counts this device as present in a meeting until told otherwise: whenever the
  // running call's meeting changes, or the call stops, the meeting it was in hears so.
  const remembered = useRef<CallSession | null>(null);
  const running = status === 'connecting' || status === 'live';
  useEffect(() => {
    const now = running ? session : null;
    const before = remembered.current;
    if (before && before.meetingId !== now?.meetingId) void tellCallLeft(before.meetingId, before.deviceId || null);
    remembered.current = now;
  }, [running, session]);

  // When a call that was live ends: a call window has done its job and closes; elsewhere, a call
  // started from a conversation goes back there from its meeting page. Only the status change
  // matters here; the route is read as it is then.
  const wasLive = useRef(false);
  useEffect(() => {
    const ended = wasLive.current && status === 'ended';
    wasLive.current = status === 'live';
    if (!ended) return;
    if (windowRole === 'call') return void closeWindow();
    const s = sessionNow.current;
    if (!s?.calledFrom || !pathname.endsWith(`/meetings/${s.meetingId}`)) return;
    void navigate(place.current.startsWith('/p/') ? place.current : `${s.base}/chat`);
  }, [status]);

  const value = useMemo<LiveCallValue>(
    () => ({
      call,
      extras,
      session,
      releasedMeeting,
      async begin(next) {
        setReleasedMeeting(null);
        setSession(next);
      },
      hangUp: () => call.leave(),
      async releaseToWindow() {
        remembered.current = null;
        setReleasedMeeting(sessionNow.current?.meetingId ?? null);
        setSession(null);
        await call.leave();
      },
      lastPlace: () => place.current,
    }),
    [call, extras, session, releasedMeeting],
  );
  return <LiveCallContext.Provider value={value}>{children}</LiveCallContext.Provider>;
}

export function useLiveCall(): LiveCallValue {
  const value = useContext(LiveCallContext);
  if (!value) throw new Error('useLiveCall needs LiveCallProvider');
  return value;
}

/** The window's call engine and its state, for the stage and the pages. */
export function useCallRoom() {
  const { call } = useLiveCall();
  return { call, state: useCallState(call) };
}
