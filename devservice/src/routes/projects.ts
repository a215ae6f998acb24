/**
 * Workspaces: the member's list, one by reference (optionally through a Space), its people,
 * restore.
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { answer, conflict, forbidden, notFound, ok, type Result } from '../http/failure.js';
import { findProject, liveMembership, memberArea, membershipIn, resolveScope, WORKSPACE_NOT_FOUND } from '../workspaces/access.js';
import { peopleOfArea } from '../workspaces/people.js';
import { listSummaries, summaryOf, type WorkspaceSummary } from '../workspaces/summaries.js';

const refParams = {
  type: 'object',
  required: ['ref'],
  properties: { ref: { type: 'string', minLength: 1, maxLength: 200 } },
};
const scopeQuery = { type: 'object', properties: { scope: { type: 'string', minLength: 1, maxLength: 100 } } };

export function registerProjectRoutes(app: FastifyInstance, db: Db): void {
  app.get(
    '/projects',
    { schema: { querystring: { type: 'object', properties: { deleted: { type: 'string', enum: ['true', 'false'] } } } } },
    async (request) => {
      const { deleted } = request.query as { deleted?: string };
      return { projects: listSummaries(db, currentUser(request).id, deleted === 'true') };
    },
  );

  app.get(
    '/projects/:ref',
    { schema: { params: refParams, querystring: scopeQuery } },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref } = request.params as { ref: string };
      const { scope } = request.query as { scope?: string };
      const result = ((): Result<{ project: WorkspaceSummary & { scope: { id: string; name: string } | null } }> => {
        const membership = liveMembership(db, ref, user.id);
        if (!membership.ok) return membership;
        // Without a scope a member who has only Spaces still gets the workspace (its Spaces
        // tell the client where to go); a scope must be one the member can see.
        let seen: { id: string; name: string } | null = null;
        if (scope !== undefined) {
          const area = resolveScope(membership.value, scope);
          if (!area.ok) return area;
          if (area.value.kind === 'space') seen = { id: area.value.id, name: area.value.name };
        }
        return ok({ project: { ...summaryOf(db, membership.value, user.id), scope: seen } });
      })();
      return answer(request, reply, result);
    },
  );

  // The people of the area a conversation would be made in (the same scope rules), so the
  // "new message" choices are exactly those POST /projects/<ref>/conversations accepts.
  app.get('/projects/:ref/people', { schema: { params: refParams, querystring: scopeQuery } }, async (request, reply) => {
    const user = currentUser(request);
    const { ref } = request.params as { ref: string };
    const { scope } = request.query as { scope?: string };
    const place = memberArea(db, ref, user.id, scope);
    if (!place.ok) return answer(request, reply, place);
    return { members: peopleOfArea(db, place.value.membership, place.value.area) };
  });

  app.post('/projects/:ref/restore', { schema: { params: refParams } }, async (request, reply) => {
    const user = currentUser(request);
    const { ref } = request.params as { ref: string };
    const result = db.transaction((): Result<{ project: WorkspaceSummary }> => {
      const project = findProject(db, ref);
      const membership = project ? membershipIn(db, project, user.id) : null;
      if (!project || !membership) return notFound(WORKSPACE_NOT_FOUND);
      if (membership.role !== 'owner' && membership.role !== 'admin') {
        return forbidden('Only the owner or an admin of this workspace can restore it.');
      }
      if (!project.deleted_at) return conflict(`${project.name} is not deleted.`);
      db.prepare('UPDATE projects SET deleted_at = NULL WHERE id = ?').run(project.id);
      const restored = membershipIn(db, { ...project, deleted_at: null }, user.id)!;
      return ok({ project: summaryOf(db, restored, user.id) });
    })();
    return answer(request, reply, result);
  });
}
