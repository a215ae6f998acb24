/**
 * A task and the caller's right to it: the caller must be a member of the task's live workspace
 * who can see the task's area. Anyone else learns nothing (404, as for a task that does not
 * exist).
 */
import type { Db } from '../db/database.js';
import { notFound, ok, type Result } from '../http/failure.js';
import { canSeeArea, membershipIn, type Membership, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';
import { taskRowById, type TaskRow } from './records.js';

export const TASK_NOT_FOUND = 'We could not find that task. It may have been deleted, or you may not be able to see it.';

export interface TaskPlace {
  row: TaskRow;
  membership: Membership;
}

export function taskFor(db: Db, taskId: string, userId: string): Result<TaskPlace> {
  if (!isUuid(taskId)) return notFound(TASK_NOT_FOUND);
  const row = taskRowById(db, taskId.toLowerCase());
  if (!row) return notFound(TASK_NOT_FOUND);
  const project = db.prepare('SELECT * FROM projects WHERE id = ?').get(row.project_id) as ProjectRow | undefined;
  if (!project || project.deleted_at) return notFound(TASK_NOT_FOUND);
  const membership = membershipIn(db, project, userId);
  if (!membership || !canSeeArea(membership, row.space_id)) return notFound(TASK_NOT_FOUND);
  return ok({ row, membership });
}
