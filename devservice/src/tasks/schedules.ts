/**
 * Repeating-task schedules: "a new one on a schedule, done or not". A schedule makes its task
 * once on each of its days, at or after its hour (UTC), in the area it was made for. Days missed
 * while the service was not running are not made up afterwards: a week away does not leave a
 * week of copies. A schedule made after its hour has passed today starts on its next day.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { badRequest, notFound, ok, type Result } from '../http/failure.js';
import { canSeeArea, membershipIn, memberSeesArea, type Membership, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';
import type { TaskScope } from './list.js';
import { createTask } from './operations.js';
import type { Priority, TaskRecord } from './records.js';
import type { TaskChange } from './triggers.js';

type Answer = Result<TaskChange<{ task: TaskRecord }>>;

export interface ScheduleRow {
  id: string;
  project_id: string;
  space_id: string | null;
  title: string;
  notes: string;
  priority: Priority | null;
  assignee_id: string | null;
  every: 'day' | 'week' | 'month';
  weekday: number | null;
  day_of_month: number | null;
  hour_utc: number;
  active: number;
  last_made_on: string | null;
  created_by: string;
  created_at: string;
}

export const SCHEDULE_NOT_FOUND = 'We could not find that repeating task.';
/** The hour schedules run at when the request leaves it to the service: morning in Europe. */
export const DEFAULT_HOUR_UTC = 8;

export const scheduleRecord = (row: ScheduleRow) => ({
  id: row.id,
  title: row.title,
  notes: row.notes,
  priority: row.priority,
  assignee_id: row.assignee_id,
  every: row.every,
  weekday: row.weekday,
  day_of_month: row.day_of_month,
  hour_utc: row.hour_utc,
  active: row.active === 1,
  sub_project_id: row.space_id,
  last_made_on: row.last_made_on,
  created_by: row.created_by,
});

const dayOf = (at: Date): string => at.toISOString().slice(0, 10);

/** True when the schedule's day is `at`'s (UTC) day and its hour has come. */
export function isDue(s: Pick<ScheduleRow, 'every' | 'weekday' | 'day_of_month' | 'hour_utc'>, at: Date): boolean {
  if (at.getUTCHours() < s.hour_utc) return false;
  if (s.every === 'week') return (at.getUTCDay() + 6) % 7 === s.weekday;
  if (s.every === 'month') return at.getUTCDate() === s.day_of_month;
  return true;
}

export interface ScheduleInput {
  title: string;
  notes?: string;
  priority?: Priority | null;
  assignee_id?: string | null;
  every: 'day' | 'week' | 'month';
  weekday?: number | null;
  day_of_month?: number | null;
  hour_utc?: number;
  sub_project_id?: string | null;
}

export function addSchedule(db: Db, membership: Membership, userId: string, input: ScheduleInput, now: Date): Result<ScheduleRow> {
  const title = input.title.trim();
  if (title === '') return badRequest('A repeating task needs a title.');
  const spaceId = input.sub_project_id?.toLowerCase() ?? null;
  if (!canSeeArea(membership, spaceId) || (spaceId !== null && !membership.spaces.some((s) => s.id === spaceId))) {
    return notFound('We could not find that Space in this workspace.');
  }
  if (input.assignee_id && !memberSeesArea(db, membership.project, input.assignee_id.toLowerCase(), spaceId)) {
    return badRequest('That person cannot see where these tasks will live, so they cannot be given to them.');
  }
  const weekday = input.every === 'week' ? (input.weekday ?? 0) : null;
  const dayOfMonth = input.every === 'month' ? (input.day_of_month ?? 1) : null;
  const hour = input.hour_utc ?? DEFAULT_HOUR_UTC;
  const shape = { every: input.every, weekday, day_of_month: dayOfMonth, hour_utc: hour };
  const id = randomUUID();
  db.prepare(
    `INSERT INTO task_schedules (id, project_id, space_id, title, notes, priority, assignee_id, every, weekday, day_of_month, hour_utc,
       last_made_on, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, membership.project.id, spaceId, title, input.notes ?? '', input.priority ?? null, input.assignee_id?.toLowerCase() ?? null,
    input.every, weekday, dayOfMonth, hour, isDue(shape, now) ? dayOf(now) : null, userId, nowIso());
  return ok(db.prepare('SELECT * FROM task_schedules WHERE id = ?').get(id) as ScheduleRow);
}

export function listSchedules(db: Db, membership: Membership, scope: TaskScope): ScheduleRow[] {
  const rows = db.prepare('SELECT * FROM task_schedules WHERE project_id = ? ORDER BY created_at, id').all(membership.project.id) as ScheduleRow[];
  return rows.filter((r) => canSeeArea(membership, r.space_id) && (scope.kind === 'all' || (scope.kind === 'main' ? r.space_id === null : r.space_id === scope.id)));
}

/** A schedule the caller may see and change. */
export function scheduleFor(db: Db, id: string, userId: string): Result<ScheduleRow> {
  const row = isUuid(id) ? (db.prepare('SELECT * FROM task_schedules WHERE id = ?').get(id.toLowerCase()) as ScheduleRow | undefined) : undefined;
  const project = row ? (db.prepare('SELECT * FROM projects WHERE id = ?').get(row.project_id) as ProjectRow) : undefined;
  const membership = row && project && !project.deleted_at ? membershipIn(db, project, userId) : null;
  return row && membership && canSeeArea(membership, row.space_id) ? ok(row) : notFound(SCHEDULE_NOT_FOUND);
}

export function setScheduleActive(db: Db, row: ScheduleRow, active: boolean, now: Date): ScheduleRow {
  // Switched back on after its hour today: today's task is not made late in the day.
  const madeOn = active && !row.active && isDue(row, now) ? dayOf(now) : row.last_made_on;
  db.prepare('UPDATE task_schedules SET active = ?, last_made_on = ? WHERE id = ?').run(active ? 1 : 0, madeOn, row.id);
  return { ...row, active: active ? 1 : 0, last_made_on: madeOn };
}

export function deleteSchedule(db: Db, row: ScheduleRow): void {
  db.prepare('DELETE FROM task_schedules WHERE id = ?').run(row.id);
}

/** Active schedules of live workspaces that are due at `now` and have not made today's task. */
export function dueSchedules(db: Db, now: Date): ScheduleRow[] {
  const rows = db
    .prepare(
      `SELECT s.* FROM task_schedules s JOIN projects p ON p.id = s.project_id AND p.deleted_at IS NULL
       WHERE s.active = 1 AND (s.last_made_on IS NULL OR s.last_made_on < ?)`,
    )
    .all(dayOf(now)) as ScheduleRow[];
  return rows.filter((s) => isDue(s, now));
}

/** Marks today as made for the schedule, so it is not tried again today. */
export function markMade(db: Db, schedule: ScheduleRow, now: Date): void {
  db.prepare('UPDATE task_schedules SET last_made_on = ? WHERE id = ?').run(dayOf(now), schedule.id);
}

/** Makes today's task of a due schedule (due at 17:00 UTC when the schedule's hour is before it). */
export function makeScheduledTask(db: Db, s: ScheduleRow, now: Date): Answer {
  markMade(db, s, now);
  const project = db.prepare('SELECT * FROM projects WHERE id = ?').get(s.project_id) as ProjectRow;
  // Someone who can no longer see the area does not get its tasks.
  const stillSees = s.assignee_id === null || memberSeesArea(db, project, s.assignee_id, s.space_id);
  const due = s.hour_utc < 17 ? new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), 17)).toISOString() : null;
  return createTask(db, {
    project,
    spaceId: s.space_id,
    createdBy: s.created_by,
    fields: { title: s.title, notes: s.notes, priority: s.priority, assignee_id: stillSees ? s.assignee_id : null, due_at: due },
  });
}
