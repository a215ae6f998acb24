/**
 * The task list of one scope of a workspace: `all` (everything the member may see), `main`
 * (tasks outside Spaces) or a Space id; with the stages, labels, people and Spaces the views
 * need to draw it. Archived tasks are listed on their own.
 */
import type { Db } from '../db/database.js';
import { failed, notFound, ok, type Result } from '../http/failure.js';
import { liveMembership, type Membership } from '../workspaces/access.js';
import { peopleOfArea } from '../workspaces/people.js';
import { isUuid } from '../workspaces/refs.js';
import { labelsOf, stageRecord, stagesOf, taskRecord, type TaskRecord, type TaskRow } from './records.js';

export type TaskScope = { kind: 'all' } | { kind: 'main' } | { kind: 'space'; id: string };

export function taskScope(membership: Membership, scope: string | undefined): Result<TaskScope> {
  if (scope === undefined || scope === 'all') return ok({ kind: 'all' });
  if (scope === 'main') {
    return membership.mainAccess ? ok({ kind: 'main' }) : failed(403, 'forbidden', 'You can only see the tasks of the Spaces you belong to in this workspace.');
  }
  const id = scope.toLowerCase();
  return isUuid(id) && membership.spaces.some((s) => s.id === id) ? ok({ kind: 'space', id }) : notFound('We could not find that Space in this workspace.');
}

/** The member's tasks of the scope, by number; `archived` lists the archived ones instead. */
export function tasksInScope(db: Db, membership: Membership, scope: TaskScope, archived: boolean): TaskRecord[] {
  const rows = db
    .prepare(`SELECT * FROM tasks WHERE project_id = ? AND archived_at IS ${archived ? 'NOT NULL' : 'NULL'} ORDER BY number`)
    .all(membership.project.id) as TaskRow[];
  const spaces = new Set(membership.spaces.map((s) => s.id));
  const visible = (spaceId: string | null) => (spaceId === null ? membership.mainAccess : spaces.has(spaceId));
  const inScope = (spaceId: string | null) =>
    scope.kind === 'all' ? true : scope.kind === 'main' ? spaceId === null : spaceId === scope.id;
  return rows.filter((r) => visible(r.space_id) && inScope(r.space_id)).map(taskRecord);
}

export function taskList(db: Db, ref: string, userId: string, scopeText: string | undefined, archived = false) {
  const membership = liveMembership(db, ref, userId);
  if (!membership.ok) return membership;
  const m = membership.value;
  const scope = taskScope(m, scopeText);
  if (!scope.ok) return scope;
  const peopleArea = scope.value.kind === 'space' ? ({ kind: 'space', id: scope.value.id, name: '' } as const) : ({ kind: 'main' } as const);
  return ok({
    tasks: tasksInScope(db, m, scope.value, archived),
    scope: scope.value.kind === 'space' ? scope.value.id : scope.value.kind,
    project: { id: m.project.id, short_id: m.project.short_id, name: m.project.name },
    stages: stagesOf(db, m.project.id).map(stageRecord),
    labels: labelsOf(db, m.project.id),
    people: peopleOfArea(db, m, peopleArea).map((p) => ({ user_id: p.user_id, name: p.name, avatar_url: p.avatar_url })),
    sub_projects: m.spaces,
    me: userId,
    is_owner: m.role === 'owner' || m.role === 'admin',
  });
}
