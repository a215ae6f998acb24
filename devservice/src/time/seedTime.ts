/**
 * The seed's time entries, so the Time page has days and week totals to show: each a finished
 * entry of a person on a task (or on none), some days before the seed's day.
 */
import type { Db } from '../db/database.js';

export interface TimeSeed {
  key: string;
  person: string;
  /** A task key of the workspace, or null for time on no task. */
  task: string | null;
  note?: string;
  daysAgo: number;
  startHourUtc: number;
  minutes: number;
}

export interface TimeSeedContext {
  projectId: string;
  /** The seed's fixed id for a row of a kind (`time`) and key in this workspace. */
  idOf(kind: string, key: string): string;
  taskId(key: string): string;
  userOf(personKey: string): string;
}

export function seedTime(db: Db, seed: TimeSeedContext, entries: readonly TimeSeed[]): void {
  const insert = db.prepare(
    `INSERT OR IGNORE INTO time_entries (id, project_id, user_id, task_id, task_title, note, started_at, stopped_at, reviewed, created_at)
     VALUES (?, ?, ?, ?, (SELECT title FROM tasks WHERE id = ?), ?, ?, ?, 1, ?)`,
  );
  for (const e of entries) {
    const day = new Date(Date.now() - e.daysAgo * 86_400_000);
    const start = Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate(), e.startHourUtc);
    // An entry of today that would end after now ends now instead.
    const stop = Math.min(start + e.minutes * 60_000, Date.now());
    const taskId = e.task === null ? null : seed.taskId(e.task);
    insert.run(seed.idOf('time', e.key), seed.projectId, seed.userOf(e.person), taskId, taskId, e.note ?? '',
      new Date(Math.min(start, stop - 60_000)).toISOString(), new Date(stop).toISOString(), new Date(stop).toISOString());
  }
}
