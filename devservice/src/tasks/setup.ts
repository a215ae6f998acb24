/**
 * A workspace's task setup: its stages (names, which count as done, their order) and labels.
 * Stages are the whole workspace's, so only members who have the whole workspace change them;
 * any member may add a label.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { badRequest, conflict, forbidden, notFound, ok, type Result } from '../http/failure.js';
import { liveMembership, membershipIn, type Membership, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';
import { stagesChanged, workspaceAudience } from './audience.js';
import { labelsOf, stageRecord, stagesOf, type LabelRow, type StageRow } from './records.js';
import type { TaskChange } from './triggers.js';

type StagesAnswer = Result<TaskChange<{ stages: ReturnType<typeof stageRecord>[] }>>;

const STAGE_NOT_FOUND = 'We could not find that stage.';

function stageEditor(db: Db, ref: string, userId: string): Result<Membership> {
  const membership = liveMembership(db, ref, userId);
  if (!membership.ok) return membership;
  return membership.value.mainAccess ? membership : forbidden('Only members with the whole workspace can change its stages.');
}

function stagesAnswer(db: Db, projectId: string): StagesAnswer {
  return ok({ value: { stages: stagesOf(db, projectId).map(stageRecord) }, deliveries: [stagesChanged(db, projectId)], triggers: [] });
}

/** A workspace must keep a stage where work is open and one where it is done. */
function keepsBothKinds(db: Db, projectId: string): Result<null> {
  const stages = stagesOf(db, projectId);
  if (!stages.some((s) => s.is_done === 1)) return badRequest('Keep at least one stage that counts as done.');
  if (!stages.some((s) => s.is_done === 0)) return badRequest('Keep at least one stage for work that is not done.');
  return ok(null);
}

export function addStage(db: Db, ref: string, userId: string, body: { name: string; is_done?: boolean }): StagesAnswer {
  const editor = stageEditor(db, ref, userId);
  if (!editor.ok) return editor;
  const projectId = editor.value.project.id;
  if (body.name.trim() === '') return badRequest('A stage needs a name.');
  const last = stagesOf(db, projectId).at(-1);
  db.prepare('INSERT INTO task_stages (id, project_id, name, position, is_done, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    randomUUID(), projectId, body.name.trim(), (last?.position ?? -1) + 1, body.is_done ? 1 : 0, nowIso(),
  );
  return stagesAnswer(db, projectId);
}

export function changeStage(db: Db, stageId: string, userId: string, body: { name?: string; is_done?: boolean }): StagesAnswer {
  const stage = isUuid(stageId) ? (db.prepare('SELECT * FROM task_stages WHERE id = ?').get(stageId.toLowerCase()) as StageRow | undefined) : undefined;
  const project = stage ? (db.prepare('SELECT * FROM projects WHERE id = ?').get(stage.project_id) as ProjectRow) : undefined;
  const membership = project && !project.deleted_at ? membershipIn(db, project, userId) : null;
  if (!stage || !membership) return notFound(STAGE_NOT_FOUND);
  if (!membership.mainAccess) return forbidden('Only members with the whole workspace can change its stages.');
  if (body.name !== undefined && body.name.trim() === '') return badRequest('A stage needs a name.');
  db.prepare('UPDATE task_stages SET name = COALESCE(?, name), is_done = COALESCE(?, is_done) WHERE id = ?').run(
    body.name?.trim() ?? null, body.is_done === undefined ? null : body.is_done ? 1 : 0, stage.id,
  );
  if (body.is_done !== undefined && body.is_done !== (stage.is_done === 1)) {
    // Its tasks are finished, or open again, with their stage (clients reload on stages.changed).
    db.prepare(`UPDATE tasks SET completed_at = ${body.is_done ? 'COALESCE(completed_at, ?)' : 'NULL'}, updated_at = ? WHERE stage_id = ?`)
      .run(...(body.is_done ? [nowIso()] : []), nowIso(), stage.id);
  }
  const kept = keepsBothKinds(db, stage.project_id);
  return kept.ok ? stagesAnswer(db, stage.project_id) : kept;
}

export function orderStages(db: Db, ref: string, userId: string, ids: readonly string[]): StagesAnswer {
  const editor = stageEditor(db, ref, userId);
  if (!editor.ok) return editor;
  const projectId = editor.value.project.id;
  const current = stagesOf(db, projectId).map((s) => s.id).sort();
  const given = ids.map((id) => id.toLowerCase());
  if (given.length !== current.length || [...given].sort().some((id, i) => id !== current[i])) {
    return badRequest("Name every stage of this workspace once, in the order you want.");
  }
  const set = db.prepare('UPDATE task_stages SET position = ? WHERE id = ?');
  given.forEach((id, position) => set.run(position, id));
  return stagesAnswer(db, projectId);
}

export function addLabel(db: Db, ref: string, userId: string, body: { name: string; colour?: string }): Result<TaskChange<{ label: LabelRow }>> {
  const membership = liveMembership(db, ref, userId);
  if (!membership.ok) return membership;
  const projectId = membership.value.project.id;
  const name = body.name.trim();
  if (name === '') return badRequest('A label needs a name.');
  if (labelsOf(db, projectId).some((l) => l.name.toLowerCase() === name.toLowerCase())) return conflict(`There is already a label called ${name}.`);
  const id = randomUUID();
  db.prepare('INSERT INTO task_labels (id, project_id, name, colour, created_at) VALUES (?, ?, ?, ?, ?)').run(id, projectId, name, body.colour ?? 'grey', nowIso());
  // Label names are part of every view's list data, so the views reload it.
  const reload = { to: workspaceAudience(db, projectId), event: { type: 'tasks.reload', project_id: projectId } };
  return ok({ value: { label: { id, name, colour: body.colour ?? 'grey' } }, deliveries: [reload], triggers: [] });
}
