/**
 * Who hears about a task: the live workspace's members who can see the area the task lives in
 * (everyone with the main area; for a Space, also its own members). Events are built here so
 * every change names its recipients the same way.
 */
import type { Db } from '../db/database.js';
import type { Delivery } from '../realtime/bus.js';
import { taskRecord, type TaskRow } from './records.js';

export function areaAudience(db: Db, projectId: string, spaceId: string | null): string[] {
  const rows = db
    .prepare(
      `SELECT pm.user_id FROM project_members pm JOIN projects p ON p.id = pm.project_id AND p.deleted_at IS NULL
       WHERE pm.project_id = ?
         AND (pm.main_access = 1 OR (? IS NOT NULL AND EXISTS (SELECT 1 FROM space_members sm WHERE sm.space_id = ? AND sm.user_id = pm.user_id)))`,
    )
    .all(projectId, spaceId, spaceId) as { user_id: string }[];
  return rows.map((r) => r.user_id);
}

/** Everyone in the live workspace, for events about the workspace's task setup (stages). */
export function workspaceAudience(db: Db, projectId: string): string[] {
  const rows = db
    .prepare('SELECT pm.user_id FROM project_members pm JOIN projects p ON p.id = pm.project_id AND p.deleted_at IS NULL WHERE pm.project_id = ?')
    .all(projectId) as { user_id: string }[];
  return rows.map((r) => r.user_id);
}

export const taskChanged = (db: Db, row: TaskRow): Delivery => ({
  to: areaAudience(db, row.project_id, row.space_id),
  event: { type: 'task.changed', project_id: row.project_id, task: taskRecord(row) },
});

/** `row` as it was before it was deleted (or left the recipients' sight). */
export const taskDeleted = (to: readonly string[], row: Pick<TaskRow, 'id' | 'project_id'>): Delivery => ({
  to,
  event: { type: 'task.deleted', project_id: row.project_id, task_id: row.id },
});

export const stagesChanged = (db: Db, projectId: string): Delivery => ({
  to: workspaceAudience(db, projectId),
  event: { type: 'stages.changed', project_id: projectId },
});
