/** Restoring a deleted workspace: its owner or an admin brings it back with everything in it. */
import type { Db } from '../db/database.js';
import { conflict, forbidden, notFound, ok, type Result } from '../http/failure.js';
import { findProject, membershipIn, WORKSPACE_NOT_FOUND } from './access.js';
import { summaryOf, type WorkspaceSummary } from './summaries.js';

export function restoreWorkspace(db: Db, ref: string, userId: string): Result<{ project: WorkspaceSummary }> {
  return db.transaction((): Result<{ project: WorkspaceSummary }> => {
    const project = findProject(db, ref);
    const membership = project ? membershipIn(db, project, userId) : null;
    if (!project || !membership) return notFound(WORKSPACE_NOT_FOUND);
    if (membership.role !== 'owner' && membership.role !== 'admin') {
      return forbidden('Only the owner or an admin of this workspace can restore it.');
    }
    if (!project.deleted_at) return conflict(`${project.name} is not deleted.`);
    db.prepare('UPDATE projects SET deleted_at = NULL WHERE id = ?').run(project.id);
    const restored = membershipIn(db, { ...project, deleted_at: null }, userId)!;
    return ok({ project: summaryOf(db, restored, userId) });
  })();
}
