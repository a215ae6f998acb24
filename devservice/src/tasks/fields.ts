/**
 * Checks the fields a client sends for a task against the workspace: stages, labels, people
 * and other tasks must belong to it (and people must be able to see the task's area), dates must
 * be real dates. Answers the columns to write, or a sentence saying what is wrong.
 */
import type { Db } from '../db/database.js';
import { badRequest, ok, type Result } from '../http/failure.js';
import { memberSeesArea, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';
import { labelsOf, stagesOf, taskWithDescendants, type Priority, type Repeat, type TaskRow } from './records.js';

export interface TaskFields {
  title?: string;
  notes?: string;
  stage_id?: string;
  assignee_id?: string | null;
  priority?: Priority | null;
  labels?: string[];
  due_at?: string | null;
  start_at?: string | null;
  estimate_minutes?: number | null;
  repeat?: Repeat | null;
  parent_id?: string | null;
  depends_on?: string[];
  ticket_key?: string | null;
  subsystem?: string | null;
}

/** Column values ready to write (lists as JSON text, dates normalised). */
export type TaskColumns = Partial<Omit<TaskRow, 'id' | 'project_id' | 'number' | 'created_by' | 'created_at' | 'updated_at'>>;

export interface FieldContext {
  project: ProjectRow;
  /** The area the task lives in (null: the main area). */
  spaceId: string | null;
  /** The task being changed; absent while creating. */
  taskId?: string;
}

/** True when the text starts with a day that exists: JavaScript reads 31 February as 3 March. */
function isCalendarDate(value: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

function isoDate(name: string, value: string | null | undefined): Result<string | null | undefined> {
  if (value === undefined || value === null) return ok(value);
  const ms = Date.parse(value);
  if (!isCalendarDate(value) || Number.isNaN(ms)) return badRequest(`The field "${name}" must be a date and time such as 2026-03-01T17:00:00Z.`);
  return ok(new Date(ms).toISOString());
}

const unique = (ids: readonly string[]) => [...new Set(ids.map((id) => id.toLowerCase()))];

function checkPeopleAndLabels(db: Db, ctx: FieldContext, fields: TaskFields): Result<null> {
  if (fields.stage_id !== undefined && !stagesOf(db, ctx.project.id).some((s) => s.id === fields.stage_id!.toLowerCase())) {
    return badRequest('That stage is not in this workspace.');
  }
  if (fields.assignee_id && !memberSeesArea(db, ctx.project, fields.assignee_id.toLowerCase(), ctx.spaceId)) {
    return badRequest('That person cannot see where this task lives, so it cannot be given to them.');
  }
  if (fields.labels) {
    const known = new Set(labelsOf(db, ctx.project.id).map((l) => l.id));
    if (fields.labels.some((id) => !known.has(id.toLowerCase()))) return badRequest('That label is not in this workspace.');
  }
  return ok(null);
}

function checkRelatedTasks(db: Db, ctx: FieldContext, fields: TaskFields): Result<null> {
  const inProject = db.prepare('SELECT id, space_id FROM tasks WHERE id = ? AND project_id = ?');
  if (fields.depends_on) {
    for (const id of unique(fields.depends_on)) {
      if (id === ctx.taskId || !isUuid(id) || !inProject.get(id, ctx.project.id)) {
        return badRequest('A task can only wait for other tasks of the same workspace.');
      }
    }
  }
  if (fields.parent_id) {
    const parentId = fields.parent_id.toLowerCase();
    const parent = inProject.get(parentId, ctx.project.id) as { id: string; space_id: string | null } | undefined;
    if (!parent) return badRequest('The parent task is not in this workspace.');
    if (parent.space_id !== ctx.spaceId) return badRequest('A subtask must live where its parent task lives.');
    if (ctx.taskId && taskWithDescendants(db, ctx.taskId).some((t) => t.id === parentId)) {
      return badRequest('A task cannot be put under itself or one of its own subtasks.');
    }
  }
  return ok(null);
}

export function resolveFields(db: Db, ctx: FieldContext, fields: TaskFields): Result<TaskColumns> {
  if (fields.title !== undefined && fields.title.trim() === '') return badRequest('A task needs a title.');
  const due = isoDate('due_at', fields.due_at);
  if (!due.ok) return due;
  const start = isoDate('start_at', fields.start_at);
  if (!start.ok) return start;
  const refs = checkPeopleAndLabels(db, ctx, fields);
  if (!refs.ok) return refs;
  const related = checkRelatedTasks(db, ctx, fields);
  if (!related.ok) return related;

  const columns: TaskColumns = {};
  if (fields.title !== undefined) columns.title = fields.title.trim();
  if (fields.notes !== undefined) columns.notes = fields.notes;
  if (fields.stage_id !== undefined) columns.stage_id = fields.stage_id.toLowerCase();
  if (fields.assignee_id !== undefined) columns.assignee_id = fields.assignee_id?.toLowerCase() ?? null;
  if (fields.priority !== undefined) columns.priority = fields.priority;
  if (fields.labels !== undefined) columns.labels = JSON.stringify(unique(fields.labels));
  if (due.value !== undefined) columns.due_at = due.value;
  if (start.value !== undefined) columns.start_at = start.value;
  if (fields.estimate_minutes !== undefined) columns.estimate_minutes = fields.estimate_minutes;
  if (fields.repeat !== undefined) columns.repeat = fields.repeat;
  if (fields.parent_id !== undefined) columns.parent_id = fields.parent_id?.toLowerCase() ?? null;
  if (fields.depends_on !== undefined) columns.depends_on = JSON.stringify(unique(fields.depends_on));
  if (fields.ticket_key !== undefined) columns.ticket_key = fields.ticket_key;
  if (fields.subsystem !== undefined) columns.subsystem = fields.subsystem;
  return ok(columns);
}
