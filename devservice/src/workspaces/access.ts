/**
 * Who may see what in a workspace. A member either has the main area (and so every Space) or
 * sees only the Spaces they belong to. A person who is not a member learns nothing: every
 * lookup answers "not found" for them, exactly as for a workspace that does not exist.
 */
import type { Db } from '../db/database.js';
import { failed, notFound, ok, type Result } from '../http/failure.js';
import { isUuid, parseWorkspaceRef } from './refs.js';

export interface ProjectRow {
  id: string;
  short_id: string;
  name: string;
  created_by: string;
  created_at: string;
  deleted_at: string | null;
}

export interface Membership {
  project: ProjectRow;
  role: 'owner' | 'admin' | 'member';
  mainAccess: boolean;
  joinedAt: string;
  /** Spaces this member may see, in their order. */
  spaces: { id: string; name: string }[];
}

export const WORKSPACE_NOT_FOUND = 'We could not find that workspace. It may have been deleted, or you may not be a member.';

export function findProject(db: Db, ref: string): ProjectRow | undefined {
  const parsed = parseWorkspaceRef(ref);
  if (!parsed) return undefined;
  const sql = parsed.kind === 'id' ? 'SELECT * FROM projects WHERE id = ?' : 'SELECT * FROM projects WHERE short_id = ?';
  return db.prepare(sql).get(parsed.kind === 'id' ? parsed.id : parsed.shortId) as ProjectRow | undefined;
}

export function membershipIn(db: Db, project: ProjectRow, userId: string): Membership | null {
  const row = db
    .prepare('SELECT role, main_access, joined_at FROM project_members WHERE project_id = ? AND user_id = ?')
    .get(project.id, userId) as { role: Membership['role']; main_access: number; joined_at: string } | undefined;
  if (!row) return null;
  const mainAccess = row.main_access === 1;
  const spaces = (
    mainAccess
      ? db.prepare('SELECT id, name FROM spaces WHERE project_id = ? ORDER BY position, name').all(project.id)
      : db
          .prepare(
            `SELECT s.id, s.name FROM spaces s JOIN space_members m ON m.space_id = s.id
             WHERE s.project_id = ? AND m.user_id = ? ORDER BY s.position, s.name`,
          )
          .all(project.id, userId)
  ) as { id: string; name: string }[];
  return { project, role: row.role, mainAccess, joinedAt: row.joined_at, spaces };
}

/** The caller's membership of a live (not deleted) workspace named by a reference. */
export function liveMembership(db: Db, ref: string, userId: string): Result<Membership> {
  const project = findProject(db, ref);
  if (!project || project.deleted_at) return notFound(WORKSPACE_NOT_FOUND);
  const membership = membershipIn(db, project, userId);
  return membership ? ok(membership) : notFound(WORKSPACE_NOT_FOUND);
}

export type Scope = { kind: 'main' } | { kind: 'space'; id: string; name: string };

/**
 * The area a request works in: `main`, a Space id, or (when absent) the main area for members
 * who have it. Spaces the member cannot see are "not found", like Spaces that do not exist.
 */
export function resolveScope(membership: Membership, scope: string | undefined): Result<Scope> {
  if (scope === undefined || scope === 'main') {
    if (membership.mainAccess) return ok({ kind: 'main' });
    return failed(403, 'forbidden', 'You can only work in the Spaces of this workspace that you belong to.');
  }
  const id = scope.toLowerCase();
  const space = isUuid(id) ? membership.spaces.find((s) => s.id === id) : undefined;
  return space ? ok({ kind: 'space', id: space.id, name: space.name }) : notFound('We could not find that Space in this workspace.');
}

/** The caller's membership of a live workspace and the area `scope` names in it. */
export function memberArea(db: Db, ref: string, userId: string, scope: string | undefined): Result<{ membership: Membership; area: Scope }> {
  const membership = liveMembership(db, ref, userId);
  if (!membership.ok) return membership;
  const area = resolveScope(membership.value, scope);
  return area.ok ? ok({ membership: membership.value, area: area.value }) : area;
}

/** True when the member may see something that lives in `spaceId` (null: the main area). */
export function canSeeArea(membership: Membership, spaceId: string | null): boolean {
  if (membership.mainAccess) return true;
  return spaceId !== null && membership.spaces.some((s) => s.id === spaceId);
}

/** True when this person is a member of the workspace who can see the area (null: main). */
export function memberSeesArea(db: Db, project: ProjectRow, userId: string, spaceId: string | null): boolean {
  const theirs = membershipIn(db, project, userId);
  return theirs !== null && canSeeArea(theirs, spaceId);
}
