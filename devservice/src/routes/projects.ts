/**
 * Workspaces: the member's list, one by reference (optionally through a Space), its people,
 * restore.
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { answer, ok, type Result } from '../http/failure.js';
import { refParams, scopeQuery } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { liveMembership, memberArea, resolveScope } from '../workspaces/access.js';
import { peopleOfArea } from '../workspaces/people.js';
import { restoreWorkspace } from '../workspaces/restore.js';
import { listSummaries, summaryOf, type WorkspaceSummary } from '../workspaces/summaries.js';

export function registerProjectRoutes(untyped: FastifyInstance, db: Db): void {
  const app = typed(untyped);
  app.get(
    '/projects',
    { schema: { querystring: { type: 'object', properties: { deleted: { type: 'string', enum: ['true', 'false'] } } } } },
    async (request) => {
      return { projects: listSummaries(db, currentUser(request).id, request.query.deleted === 'true') };
    },
  );

  app.get(
    '/projects/:ref',
    { schema: { params: refParams, querystring: scopeQuery } },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref } = request.params;
      const { scope } = request.query;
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
    const place = memberArea(db, request.params.ref, user.id, request.query.scope);
    if (!place.ok) return answer(request, reply, place);
    return { members: peopleOfArea(db, place.value.membership, place.value.area) };
  });

  app.post('/projects/:ref/restore', { schema: { params: refParams } }, async (request, reply) =>
    answer(request, reply, restoreWorkspace(db, request.params.ref, currentUser(request).id)),
  );
}
