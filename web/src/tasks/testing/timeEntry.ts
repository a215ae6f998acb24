// A time entry of the user "me" for tests: started and stopped at the given instants (null runs).
import type { TimeEntry } from '../../service/timeCalls';

export function timeEntry(id: string, start: number, end: number | null, extra: Partial<TimeEntry> = {}): TimeEntry {
  return {
    id,
    started_at: new Date(start).toISOString(),
    stopped_at: end === null ? null : new Date(end).toISOString(),
    task_id: null,
    task_title: null,
    note: null,
    project_short_id: 'p1',
    actor_id: 'me',
    actor_name: 'Me',
    reviewed: false,
    ...extra,
  };
}
