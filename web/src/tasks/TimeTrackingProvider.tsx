/**
 * The user's one running timer, for the whole window: read from the service when the user signs
 * in, again whenever the realtime connection comes (back) up or says time changed, and after
 * this window starts or stops a timer. Starting and stopping say how it went in a toast and
 * answer whether it worked, so callers never need to catch.
 */
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useFlash } from '../flash/FlashProvider';
import { useOptionalRealtime } from '../realtime/RealtimeProvider';
import { isServiceError } from '../service/serviceError';
import { serviceTimeApi, type TimeApi, type TimeEntry } from '../service/timeCalls';
import { useSession } from '../session/SessionProvider';
import { entryLength, formatMinutes } from './timeRules';

export type { TimeEntry };

export interface StartInput {
  project: string;
  taskId?: string | null;
  /** The task's title, for the toast. */
  taskTitle?: string | null;
  note?: string | null;
}

export interface TimeTrackingValue {
  running: TimeEntry | null;
  lastActive: string | null;
  /** True when the timer started. */
  start(input: StartInput): Promise<boolean>;
  /** True when the timer stopped (or none was running). */
  stop(): Promise<boolean>;
  reload(): Promise<void>;
}

export const START_FAILED = "The timer couldn't start. Try again.";
export const STOP_FAILED = "The timer couldn't stop. Try again.";

const messageOf = (error: unknown, fallback: string) => (isServiceError(error) && error.message ? error.message : fallback);

const TimeTrackingContext = createContext<TimeTrackingValue | null>(null);

interface TimeTrackingProps {
  /** The signed-in user, or null: nothing is read without one. */
  userId: string | null;
  api?: TimeApi;
  children: ReactNode;
}

/** The provider's working part, given the user and the requests (tests give their own). */
export function TimeTracking({ userId, api = serviceTimeApi, children }: TimeTrackingProps) {
  const flash = useFlash();
  const realtime = useOptionalRealtime();
  const subscribe = realtime?.subscribe;
  const connected = realtime?.connected ?? false;
  const [running, setRunning] = useState<TimeEntry | null>(null);
  const [lastActive, setLastActive] = useState<string | null>(null);
  // Every read and every change takes a number; an answer older than the latest one is dropped,
  // so a slow read never undoes a start or stop made after it was sent.
  const turn = useRef(0);
  const runningRef = useRef<TimeEntry | null>(null);
  runningRef.current = running;

  const reload = useCallback(async () => {
    const mine = ++turn.current;
    if (!userId) {
      setRunning(null);
      setLastActive(null);
      return;
    }
    try {
      const state = await api.timer();
      if (mine !== turn.current) return;
      setRunning(state.running);
      setLastActive(state.last_active_at);
    } catch {
      // Keep what is shown; the next connection or change reads again.
    }
  }, [api, userId]);

  useEffect(() => {
    void reload();
  }, [reload, connected]);

  useEffect(
    () => (subscribe ? subscribe((event) => (event.type === 'time.changed' ? void reload() : undefined)) : undefined),
    [subscribe, reload],
  );

  const start = useCallback(
    async ({ project, taskId = null, taskTitle, note }: StartInput) => {
      const mine = ++turn.current;
      try {
        const entry = await api.start(project, taskId, note);
        if (mine === turn.current) setRunning(entry);
        const title = taskTitle ?? entry.task_title;
        flash.show(taskId && title ? `Timer started on ${title}.` : 'Timer started.');
        return true;
      } catch (error) {
        flash.show(messageOf(error, START_FAILED));
        void reload();
        return false;
      }
    },
    [api, flash, reload],
  );

  const stop = useCallback(async () => {
    const current = runningRef.current;
    if (!current) return true;
    const mine = ++turn.current;
    try {
      const entry = await api.stop(current.id);
      if (mine === turn.current) setRunning(null);
      flash.show(`Timer stopped. ${formatMinutes(entryLength(entry, Date.now()))}.`);
      return true;
    } catch (error) {
      flash.show(messageOf(error, STOP_FAILED));
      void reload();
      return false;
    }
  }, [api, flash, reload]);

  const value = useMemo<TimeTrackingValue>(() => ({ running, lastActive, start, stop, reload }), [running, lastActive, start, stop, reload]);
  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}

export function TimeTrackingProvider({ children }: { children: ReactNode }) {
  const { state } = useSession();
  return <TimeTracking userId={state.status === 'signedIn' ? state.me.id : null}>{children}</TimeTracking>;
}

export function useTimeTracking(): TimeTrackingValue {
  const value = useContext(TimeTrackingContext);
  if (!value) throw new Error('useTimeTracking needs TimeTrackingProvider');
  return value;
}

/** The provider's value where one is above, else null (views also shown without one). */
export function useOptionalTimeTracking(): TimeTrackingValue | null {
  return useContext(TimeTrackingContext);
}

/** Milliseconds since the epoch, once a second while `ticking`. */
export function useSecondTick(ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    setNow(Date.now());
    const id = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(id);
  }, [ticking]);
  return now;
}
