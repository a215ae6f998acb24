/**
 * The time-tracking provider's interface. Time tracking is not in this build: no entry runs,
 * and starting or stopping one rejects with a sentence that says so.
 */
import { createContext, useContext, useMemo, type ReactNode } from 'react';

export interface TimeEntry {
  id: string;
  started_at: string;
  stopped_at: string | null;
  task_id: string | null;
  task_title: string | null;
  note: string | null;
  project_short_id: string;
}

export interface TimeTrackingValue {
  running: TimeEntry | null;
  lastActive: string | null;
  start(input: { project: string; taskId?: string | null; note?: string | null }): Promise<void>;
  stop(): Promise<void>;
  reload(): Promise<void>;
}

export const TIME_TRACKING_NOT_BUILT = 'Time tracking is not available in this build yet.';

const TimeTrackingContext = createContext<TimeTrackingValue | null>(null);

export function TimeTrackingProvider({ children }: { children: ReactNode }) {
  const value = useMemo<TimeTrackingValue>(
    () => ({
      running: null,
      lastActive: null,
      start: () => Promise.reject(new Error(TIME_TRACKING_NOT_BUILT)),
      stop: () => Promise.reject(new Error(TIME_TRACKING_NOT_BUILT)),
      reload: () => Promise.resolve(),
    }),
    [],
  );
  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}

export function useTimeTracking(): TimeTrackingValue {
  const value = useContext(TimeTrackingContext);
  if (!value) throw new Error('useTimeTracking needs TimeTrackingProvider');
  return value;
}
