/**
 * Who belongs to a Space, changed by the workspace's owners and admins. Whoever gains or loses
 * a Space hears `space.access_changed` (what they may see changed, so their stored copies are
 * dropped and fetched again); every member hears `space.changed` (the Spaces reload).
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import type { Committed } from '../http/commitChange.js';
import { badRequest, forbidden, notFound, ok, type Result } from '../http/failure.js';
import type { Delivery } from '../realtime/bus.js';
import { liveMembership, membershipIn, type Membership, type ProjectRow } from './access.js';
import { isUuid } from './refs.js';

const SPACE_NOT_FOUND = 'We could not find that Space in this workspace.';

function everyone(db: Db, projectId: string): string[] {
  return (db.prepare('SELECT user_id FROM project_members WHERE project_id = ?').all(projectId) as { user_id: string }[]).map((r) => r.user_id);
}

const spaceChanged = (db: Db, projectId: string): Delivery => ({ to: everyone(db, projectId), event: { type: 'space.changed', project_id: projectId } });

function requireManager(membership: Membership): Result<Membership> {
  return membership.role === 'owner' || membership.role === 'admin' ? ok(membership) : forbidden('Only an owner or admin of this workspace can change its Spaces.');
}

export function createSpace(db: Db, ref: string, userId: string, name: string): Result<Committed<{ space: { id: string; name: string } }>> {
  const membership = liveMembership(db, ref, userId);
  const manager = membership.ok ? requireManager(membership.value) : membership;
  if (!manager.ok) return manager;
  const projectId = manager.value.project.id;
  if (name.trim() === '') return badRequest('A Space needs a name.');
  const id = randomUUID();
  const position = (db.prepare('SELECT COALESCE(MAX(position), -1) + 1 AS p FROM spaces WHERE project_id = ?').get(projectId) as { p: number }).p;
  db.prepare('INSERT INTO spaces (id, project_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)').run(id, projectId, name.trim(), position, nowIso());
  return ok({ value: { space: { id, name: name.trim() } }, deliveries: [spaceChanged(db, projectId)] });
}

/** Adds (`member` true) or removes a workspace member to or from a Space. */
export function setSpaceMember(db: Db, spaceId: string, userId: string, personId: string, member: boolean): Result<Committed<null>> {
  const space = isUuid(spaceId) ? (db.prepare('SELECT id, project_id FROM spaces WHERE id = ?').get(spaceId.toLowerCase()) as { id: string; project_id: string } | undefined) : undefined;
  const project = space ? (db.prepare('SELECT * FROM projects WHERE id = ?').get(space.project_id) as ProjectRow) : undefined;
  const membership = project && !project.deleted_at ? membershipIn(db, project, userId) : null;
  if (!space || !project || !membership) return notFound(SPACE_NOT_FOUND);
  const manager = requireManager(membership);
  if (!manager.ok) return manager;
  const person = isUuid(personId) ? personId.toLowerCase() : '';
  if (!membershipIn(db, project, person)) return badRequest('Only members of this workspace can be in its Spaces.');
  const change = member
    ? db.prepare('INSERT OR IGNORE INTO space_members (space_id, user_id) VALUES (?, ?)').run(space.id, person)
    : db.prepare('DELETE FROM space_members WHERE space_id = ? AND user_id = ?').run(space.id, person);
  if (change.changes === 0) return ok({ value: null, deliveries: [] });
  const accessChanged: Delivery = { to: [person], event: { type: 'space.access_changed', project_id: project.id } };
  return ok({ value: null, deliveries: [accessChanged, spaceChanged(db, project.id)] });
}
