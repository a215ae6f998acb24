/**
 * Task changes: create, update, move within and between stages, move to another area, archive,
 * bring back and delete. Each runs inside the caller's transaction and answers the realtime
 * deliveries to publish and the automation triggers to run once it has committed. The service
 * decides positions and completion times; clients' own guesses are replaced by its answer.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { badRequest, notFound, ok, type Result } from '../http/failure.js';
import type { Delivery } from '../realtime/bus.js';
import { canSeeArea, memberSeesArea, resolveScope, type Membership, type ProjectRow } from '../workspaces/access.js';
import { taskFor, type TaskPlace } from './access.js';
import { areaAudience, taskChanged, taskDeleted } from './audience.js';
import { nextDue } from './calendar.js';
import { resolveFields, type TaskColumns, type TaskFields } from './fields.js';
import { positionBefore } from './positions.js';
import { mustTaskRow, stagesOf, taskRecord, taskWithDescendants, type TaskRecord, type TaskRow } from './records.js';
import { triggersBetween, type TaskChange, type Trigger } from './triggers.js';

type Answer = Result<TaskChange<{ task: TaskRecord }>>;

const WRITABLE = new Set<keyof TaskColumns>([
  'space_id', 'title', 'notes', 'stage_id', 'position', 'parent_id', 'assignee_id', 'priority', 'labels', 'due_at', 'start_at',
  'estimate_minutes', 'repeat', 'completed_at', 'depends_on', 'ticket_key', 'subsystem', 'archived_at',
]);

function writeColumns(db: Db, id: string, columns: TaskColumns): TaskRow {
  const names = (Object.keys(columns) as (keyof TaskColumns)[]).filter((name) => WRITABLE.has(name));
  const sets = [...names.map((name) => `${name} = @${name}`), 'updated_at = @updated_at'].join(', ');
  db.prepare(`UPDATE tasks SET ${sets} WHERE id = @id`).run({ ...columns, updated_at: nowIso(), id });
  return mustTaskRow(db, id);
}

function othersInStage(db: Db, stageId: string, exceptId: string | null) {
  return db
    .prepare('SELECT id, position FROM tasks WHERE stage_id = ? AND archived_at IS NULL AND id IS NOT ?')
    .all(stageId, exceptId) as { id: string; position: number }[];
}

function stageIsDone(db: Db, projectId: string, stageId: string): boolean {
  return stagesOf(db, projectId).find((s) => s.id === stageId)?.is_done === 1;
}

/** A task finished: keep the time it was first finished, else now; an open stage clears it. */
const completedAt = (db: Db, row: Pick<TaskRow, 'project_id' | 'completed_at'>, stageId: string) =>
  stageIsDone(db, row.project_id, stageId) ? (row.completed_at ?? nowIso()) : null;

function nextNumber(db: Db, projectId: string): number {
  return (db.prepare('SELECT COALESCE(MAX(number), 0) + 1 AS n FROM tasks WHERE project_id = ?').get(projectId) as { n: number }).n;
}

export interface NewTask {
  project: ProjectRow;
  spaceId: string | null;
  createdBy: string;
  fields: TaskFields & { title: string };
}

/** Writes a new task at the end of its stage (the first stage unless one is given). */
export function insertTask(db: Db, input: NewTask, columns: TaskColumns): TaskRow {
  const { project } = input;
  const stageId = columns.stage_id ?? stagesOf(db, project.id)[0]!.id;
  const id = randomUUID();
  const now = nowIso();
  db.prepare(
    `INSERT INTO tasks (id, project_id, space_id, number, title, stage_id, position, created_by, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, project.id, input.spaceId, nextNumber(db, project.id), columns.title ?? input.fields.title, stageId,
    positionBefore(othersInStage(db, stageId, null), null), input.createdBy, now, now);
  return writeColumns(db, id, { ...columns, stage_id: stageId, completed_at: completedAt(db, { project_id: project.id, completed_at: null }, stageId) });
}

/**
 * The area a member's new task goes to: its parent's (a subtask lives where its parent lives,
 * whatever area the request named), else the Space named, else the main area. The member must
 * be able to see it.
 */
export function areaForNewTask(db: Db, membership: Membership, userId: string, space: string | null | undefined, parentId: string | null | undefined): Result<string | null> {
  if (parentId) {
    const parent = taskFor(db, parentId, userId);
    if (!parent.ok || parent.value.row.project_id !== membership.project.id) return badRequest('The parent task is not one you can see in this workspace.');
    return ok(parent.value.row.space_id);
  }
  const area = resolveScope(membership, space ?? 'main');
  return area.ok ? ok(area.value.kind === 'space' ? area.value.id : null) : area;
}

export function createTask(db: Db, input: NewTask): Answer {
  const columns = resolveFields(db, { project: input.project, spaceId: input.spaceId }, input.fields);
  if (!columns.ok) return columns;
  const row = insertTask(db, input, columns.value);
  return ok({ value: { task: taskRecord(row) }, deliveries: [taskChanged(db, row)], triggers: triggersBetween(null, row) });
}

/** A task that repeats once done makes its next one when it is first finished. */
function nextRepeat(db: Db, before: TaskRow, after: TaskRow): { deliveries: Delivery[]; triggers: Trigger[] } {
  if (!after.repeat || before.completed_at || !after.completed_at) return { deliveries: [], triggers: [] };
  const from = after.due_at ? new Date(after.due_at) : new Date();
  const firstOpen = stagesOf(db, after.project_id).find((s) => s.is_done === 0);
  const project = db.prepare('SELECT * FROM projects WHERE id = ?').get(after.project_id) as ProjectRow;
  const record = taskRecord(after);
  const next = insertTask(
    db,
    { project, spaceId: after.space_id, createdBy: after.created_by, fields: { title: after.title } },
    {
      title: after.title, notes: after.notes, assignee_id: after.assignee_id, priority: after.priority, labels: JSON.stringify(record.labels),
      estimate_minutes: after.estimate_minutes, repeat: after.repeat, parent_id: after.parent_id, subsystem: after.subsystem,
      due_at: nextDue(after.repeat, from).toISOString(), ...(firstOpen ? { stage_id: firstOpen.id } : {}),
    },
  );
  // The finished one has handed its repeat on, so moving it back and forth makes no more.
  writeColumns(db, after.id, { repeat: null });
  return { deliveries: [taskChanged(db, next)], triggers: triggersBetween(null, next) };
}

function changed(db: Db, before: TaskRow, after: TaskRow): Answer {
  const repeat = nextRepeat(db, before, after);
  const final = mustTaskRow(db, after.id);
  return ok({
    value: { task: taskRecord(final) },
    deliveries: [taskChanged(db, final), ...repeat.deliveries],
    triggers: [...triggersBetween(before, final), ...repeat.triggers],
  });
}

export function updateTask(db: Db, place: TaskPlace, fields: TaskFields): Answer {
  const before = place.row;
  const columns = resolveFields(db, { project: place.membership.project, spaceId: before.space_id, taskId: before.id }, fields);
  if (!columns.ok) return columns;
  const stageId = columns.value.stage_id;
  const stageMove: TaskColumns =
    stageId !== undefined && stageId !== before.stage_id
      ? { position: positionBefore(othersInStage(db, stageId, before.id), null), completed_at: completedAt(db, before, stageId) }
      : {};
  return changed(db, before, writeColumns(db, before.id, { ...columns.value, ...stageMove }));
}

export function moveTask(db: Db, place: TaskPlace, stageId: string, beforeId: string | null): Answer {
  const before = place.row;
  const stage = stagesOf(db, before.project_id).find((s) => s.id === stageId.toLowerCase());
  if (!stage) return badRequest('That stage is not in this workspace.');
  const position = positionBefore(othersInStage(db, stage.id, before.id), beforeId?.toLowerCase() ?? null);
  return changed(db, before, writeColumns(db, before.id, { stage_id: stage.id, position, completed_at: completedAt(db, before, stage.id) }));
}

/** Moves a top-level task (with its subtasks) to another area: a Space, or the main area (null). */
export function moveTaskScope(db: Db, place: TaskPlace, spaceId: string | null): Answer {
  const { row, membership } = place;
  const target = spaceId?.toLowerCase() ?? null;
  if (target !== null && !membership.spaces.some((s) => s.id === target)) return notFound('We could not find that Space in this workspace.');
  if (!canSeeArea(membership, target)) return notFound('We could not find that Space in this workspace.');
  if (row.parent_id) return badRequest('A subtask moves with its parent task. Move the parent instead.');
  const deliveries: Delivery[] = [];
  for (const old of taskWithDescendants(db, row.id)) {
    const keepsAssignee = old.assignee_id === null || memberSeesArea(db, membership.project, old.assignee_id, target);
    const moved = writeColumns(db, old.id, { space_id: target, ...(keepsAssignee ? {} : { assignee_id: null }) });
    const seeing = new Set(areaAudience(db, moved.project_id, target));
    deliveries.push(taskChanged(db, moved), taskDeleted(areaAudience(db, old.project_id, old.space_id).filter((u) => !seeing.has(u)), old));
  }
  const after = mustTaskRow(db, row.id);
  return ok({ value: { task: taskRecord(after) }, deliveries, triggers: triggersBetween(row, after) });
}

/** Archives the task and its subtasks (`archived` true), or brings them back. */
export function setArchived(db: Db, place: TaskPlace, archived: boolean): Answer {
  const now = nowIso();
  const deliveries = taskWithDescendants(db, place.row.id)
    .filter((t) => (t.archived_at === null) === archived)
    .map((t) => taskChanged(db, writeColumns(db, t.id, { archived_at: archived ? now : null })));
  return ok({ value: { task: taskRecord(mustTaskRow(db, place.row.id)) }, deliveries, triggers: [] });
}

/** Deletes the task and its subtasks, and takes them out of every other task's `depends_on`. */
export function deleteTask(db: Db, place: TaskPlace): Result<TaskChange<null>> {
  const gone = taskWithDescendants(db, place.row.id);
  const goneIds = new Set(gone.map((t) => t.id));
  const deliveries: Delivery[] = gone.map((t) => taskDeleted(areaAudience(db, t.project_id, t.space_id), t));
  const placeholders = gone.map(() => '?').join(', ');
  db.prepare(`DELETE FROM tasks WHERE id IN (${placeholders})`).run(...goneIds);
  const waiting = db.prepare("SELECT * FROM tasks WHERE project_id = ? AND depends_on <> '[]'").all(place.row.project_id) as TaskRow[];
  for (const t of waiting) {
    const ids = taskRecord(t).depends_on;
    const kept = ids.filter((id) => !goneIds.has(id));
    if (kept.length !== ids.length) deliveries.push(taskChanged(db, writeColumns(db, t.id, { depends_on: JSON.stringify(kept) })));
  }
  return ok({ value: null, deliveries, triggers: [] });
}
