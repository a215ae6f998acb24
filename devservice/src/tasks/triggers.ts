/**
 * What happened to a task, in the terms automation rules listen for. Task changes report these
 * beside their realtime deliveries; the caller runs the workspace's rules on them once the
 * change has committed.
 */
import type { Committed } from '../http/commitChange.js';
import { taskRecord, type TaskRow } from './records.js';

export type Trigger =
  | { kind: 'created'; taskId: string; projectId: string }
  | { kind: 'done'; taskId: string; projectId: string }
  | { kind: 'moved_to'; taskId: string; projectId: string; stage_id: string }
  | { kind: 'assigned_to'; taskId: string; projectId: string; user_id: string }
  | { kind: 'label_added'; taskId: string; projectId: string; label_id: string };

export interface TaskChange<T> extends Committed<T> {
  triggers: Trigger[];
}

/** The triggers between a task's state before a change (null: it is new) and after it. */
export function triggersBetween(before: TaskRow | null, after: TaskRow): Trigger[] {
  const base = { taskId: after.id, projectId: after.project_id };
  const found: Trigger[] = [];
  if (!before) found.push({ kind: 'created', ...base });
  if (before && before.stage_id !== after.stage_id) found.push({ kind: 'moved_to', ...base, stage_id: after.stage_id });
  if (before && !before.completed_at && after.completed_at) found.push({ kind: 'done', ...base });
  if (after.assignee_id && after.assignee_id !== before?.assignee_id) found.push({ kind: 'assigned_to', ...base, user_id: after.assignee_id });
  const had = new Set(before ? taskRecord(before).labels : []);
  for (const label of taskRecord(after).labels) if (!had.has(label)) found.push({ kind: 'label_added', ...base, label_id: label });
  return found;
}
