/**
 * Time entries: a person's timer (at most one running, across all their workspaces: starting
 * one stops the other), entries they add or fix afterwards, and the lists the Time page reads.
 * A person changes only their own entries; others' entries are listed (for the week's totals)
 * only where the reader may see the task they were kept on.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import type { Committed } from '../http/commitChange.js';
import { badRequest, forbidden, notFound, ok, type Result } from '../http/failure.js';
import type { Delivery } from '../realtime/bus.js';
import { taskFor } from '../tasks/access.js';
import { workspaceAudience } from '../tasks/audience.js';
import type { TaskScope } from '../tasks/list.js';
import { membershipIn, type Membership, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';

export const ENTRY_NOT_FOUND = 'We could not find that time entry.';

interface EntryRow {
  id: string;
  project_id: string;
  user_id: string;
  task_id: string | null;
  task_title: string | null;
  note: string;
  started_at: string;
  stopped_at: string | null;
  reviewed: number;
  // Joined in by every read:
  current_title: string | null;
  task_space_id: string | null;
  project_short_id: string;
  project_name: string;
  actor_name: string;
}

export interface EntryRecord {
  id: string;
  started_at: string;
  stopped_at: string | null;
  task_id: string | null;
  task_title: string | null;
  note: string;
  project_short_id: string;
  project_name: string;
  actor_id: string;
  actor_name: string;
  reviewed: boolean;
}

export type TimeChange<T> = Committed<T>;

const SELECT = `SELECT e.*, t.title AS current_title, t.space_id AS task_space_id, p.short_id AS project_short_id, p.name AS project_name,
  u.name AS actor_name FROM time_entries e JOIN projects p ON p.id = e.project_id JOIN users u ON u.id = e.user_id
  LEFT JOIN tasks t ON t.id = e.task_id`;

const record = (row: EntryRow): EntryRecord => ({
  id: row.id,
  started_at: row.started_at,
  stopped_at: row.stopped_at,
  task_id: row.task_id,
  task_title: row.current_title ?? row.task_title,
  note: row.note,
  project_short_id: row.project_short_id,
  project_name: row.project_name,
  actor_id: row.user_id,
  actor_name: row.actor_name,
  reviewed: row.reviewed === 1,
});

const entryRow = (db: Db, id: string) => db.prepare(`${SELECT} WHERE e.id = ?`).get(id) as EntryRow | undefined;
const mustEntry = (db: Db, id: string) => record(entryRow(db, id)!);

const timeChanged = (db: Db, projectId: string): Delivery => ({ to: workspaceAudience(db, projectId), event: { type: 'time.changed', project_id: projectId } });

export function lastActiveOf(db: Db, userId: string): string | null {
  return (db.prepare('SELECT last_active_at FROM users WHERE id = ?').get(userId) as { last_active_at: string | null } | undefined)?.last_active_at ?? null;
}

export function runningEntry(db: Db, userId: string): EntryRecord | null {
  const row = db.prepare(`${SELECT} WHERE e.user_id = ? AND e.stopped_at IS NULL`).get(userId) as EntryRow | undefined;
  return row ? record(row) : null;
}

/** The task an entry is kept on: one the person may see in this workspace, or none. */
function taskTitleFor(db: Db, project: ProjectRow, userId: string, taskId: string | null | undefined): Result<string | null> {
  if (!taskId) return ok(null);
  const found = taskFor(db, taskId, userId);
  if (!found.ok || found.value.row.project_id !== project.id) return badRequest('That task is not one you can see in this workspace.');
  return ok(found.value.row.title);
}

function stopRunning(db: Db, userId: string, at: string): Delivery[] {
  const running = db.prepare('SELECT id, project_id FROM time_entries WHERE user_id = ? AND stopped_at IS NULL').get(userId) as
    { id: string; project_id: string } | undefined;
  if (!running) return [];
  db.prepare('UPDATE time_entries SET stopped_at = ? WHERE id = ?').run(at, running.id);
  return [timeChanged(db, running.project_id)];
}

function insertEntry(db: Db, project: ProjectRow, userId: string, taskId: string | null, title: string | null, startedAt: string, stoppedAt: string | null, note: string): string {
  const id = randomUUID();
  db.prepare(
    `INSERT INTO time_entries (id, project_id, user_id, task_id, task_title, note, started_at, stopped_at, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, project.id, userId, taskId?.toLowerCase() ?? null, title, note, startedAt, stoppedAt, nowIso());
  return id;
}

/** Starts the person's timer, stopping the one that was running (anywhere). */
export function startTimer(db: Db, membership: Membership, userId: string, input: { task_id?: string | null; note?: string }): Result<TimeChange<{ entry: EntryRecord }>> {
  const title = taskTitleFor(db, membership.project, userId, input.task_id);
  if (!title.ok) return title;
  const now = nowIso();
  const stopped = stopRunning(db, userId, now);
  const id = insertEntry(db, membership.project, userId, input.task_id ?? null, title.value, now, null, input.note ?? '');
  return ok({ value: { entry: mustEntry(db, id) }, deliveries: [...stopped, timeChanged(db, membership.project.id)] });
}

function checkTimes(startedAt: string, stoppedAt: string | null): Result<{ started: string; stopped: string | null }> {
  const start = Date.parse(startedAt);
  const stop = stoppedAt === null ? null : Date.parse(stoppedAt);
  if (Number.isNaN(start) || (stop !== null && Number.isNaN(stop))) return badRequest('Give times such as 2026-03-01T09:30:00Z.');
  if (stop !== null && stop <= start) return badRequest('The end must come after the start.');
  if (start > Date.now() + 60_000) return badRequest('Time cannot start in the future.');
  return ok({ started: new Date(start).toISOString(), stopped: stop === null ? null : new Date(stop).toISOString() });
}

/** Time the person forgot to track: a finished entry. */
export function addEntry(db: Db, membership: Membership, userId: string, input: { task_id?: string | null; started_at: string; stopped_at: string; note?: string }): Result<TimeChange<{ entry: EntryRecord }>> {
  const times = checkTimes(input.started_at, input.stopped_at);
  if (!times.ok) return times;
  const title = taskTitleFor(db, membership.project, userId, input.task_id);
  if (!title.ok) return title;
  const id = insertEntry(db, membership.project, userId, input.task_id ?? null, title.value, times.value.started, times.value.stopped, input.note ?? '');
  return ok({ value: { entry: mustEntry(db, id) }, deliveries: [timeChanged(db, membership.project.id)] });
}

/** One of the caller's own entries in a workspace they are still a member of. */
function ownEntry(db: Db, id: string, userId: string): Result<{ row: EntryRow; project: ProjectRow }> {
  const row = isUuid(id) ? entryRow(db, id.toLowerCase()) : undefined;
  const project = row ? (db.prepare('SELECT * FROM projects WHERE id = ?').get(row.project_id) as ProjectRow) : undefined;
  if (!row || !project || project.deleted_at || !membershipIn(db, project, userId)) return notFound(ENTRY_NOT_FOUND);
  if (row.user_id !== userId) return forbidden('Only the person who kept this time can change it.');
  return ok({ row, project });
}

export function stopEntry(db: Db, id: string, userId: string): Result<TimeChange<{ entry: EntryRecord }>> {
  const own = ownEntry(db, id, userId);
  if (!own.ok) return own;
  if (own.value.row.stopped_at === null) db.prepare('UPDATE time_entries SET stopped_at = ? WHERE id = ?').run(nowIso(), own.value.row.id);
  return ok({ value: { entry: mustEntry(db, own.value.row.id) }, deliveries: [timeChanged(db, own.value.project.id)] });
}

export interface EntryPatch {
  started_at?: string;
  stopped_at?: string;
  task_id?: string | null;
  note?: string;
  reviewed?: boolean;
}

export function editEntry(db: Db, id: string, userId: string, patch: EntryPatch): Result<TimeChange<{ entry: EntryRecord }>> {
  const own = ownEntry(db, id, userId);
  if (!own.ok) return own;
  const { row, project } = own.value;
  if (patch.stopped_at !== undefined && row.stopped_at === null) return badRequest('This timer is still running. Stop it first, or change only its start.');
  const times = checkTimes(patch.started_at ?? row.started_at, patch.stopped_at ?? row.stopped_at);
  if (!times.ok) return times;
  const title = patch.task_id === undefined ? ok(row.task_title) : taskTitleFor(db, project, userId, patch.task_id);
  if (!title.ok) return title;
  db.prepare(
    'UPDATE time_entries SET started_at = ?, stopped_at = ?, task_id = ?, task_title = ?, note = ?, reviewed = ? WHERE id = ?',
  ).run(
    times.value.started, times.value.stopped, patch.task_id === undefined ? row.task_id : (patch.task_id?.toLowerCase() ?? null), title.value,
    patch.note ?? row.note, patch.reviewed === undefined ? row.reviewed : patch.reviewed ? 1 : 0, row.id,
  );
  return ok({ value: { entry: mustEntry(db, row.id) }, deliveries: [timeChanged(db, project.id)] });
}

export function deleteEntry(db: Db, id: string, userId: string): Result<TimeChange<null>> {
  const own = ownEntry(db, id, userId);
  if (!own.ok) return own;
  db.prepare('DELETE FROM time_entries WHERE id = ?').run(own.value.row.id);
  return ok({ value: null, deliveries: [timeChanged(db, own.value.project.id)] });
}

/**
 * The workspace's entries of the last `days` days, newest first: the caller's own, and others'
 * where the caller may see the task (entries on no task belong to the main area). A scope
 * keeps the entries of that Space's tasks, or (`main`) those outside Spaces.
 */
export function listEntries(db: Db, membership: Membership, userId: string, scope: TaskScope, days: number): EntryRecord[] {
  const since = new Date(Date.now() - days * 86_400_000).toISOString();
  const rows = db.prepare(`${SELECT} WHERE e.project_id = ? AND e.started_at >= ? ORDER BY e.started_at DESC`).all(membership.project.id, since) as EntryRow[];
  const spaces = new Set(membership.spaces.map((s) => s.id));
  const sees = (spaceId: string | null) => (spaceId === null ? membership.mainAccess : spaces.has(spaceId));
  const inScope = (spaceId: string | null) => scope.kind === 'all' || (scope.kind === 'main' ? spaceId === null : spaceId === scope.id);
  return rows.filter((r) => (r.user_id === userId || sees(r.task_space_id)) && inScope(r.task_space_id)).map(record);
}
