/**
 * Spaces of a workspace, for its owners and admins: a new Space (POST /projects/<ref>/spaces
 * with `name`; answers `{space}`, 201), and who belongs to one (PUT or DELETE
 * /spaces/<id>/members/<user id>; 204).
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { commitChange } from '../http/commitChange.js';
import { refParams } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { createSpace, setSpaceMember } from '../workspaces/spaceAccess.js';

const nameBody = { type: 'object', required: ['name'], additionalProperties: false, properties: { name: { type: 'string', minLength: 1, maxLength: 80 } } } as const;
const memberParams = {
  type: 'object',
  required: ['id', 'user'],
  properties: { id: { type: 'string', minLength: 1, maxLength: 200 }, user: { type: 'string', minLength: 1, maxLength: 200 } },
} as const;

export function registerSpaceRoutes(untyped: FastifyInstance, db: Db): void {
  const app = typed(untyped);

  app.post('/projects/:ref/spaces', { schema: { params: refParams, body: nameBody } }, async (request, reply) =>
    commitChange(db, request, reply, () => createSpace(db, request.params.ref, currentUser(request).id, request.body.name), { status: 201 }),
  );

  for (const [method, member] of [['PUT', true], ['DELETE', false]] as const) {
    app.route({
      method,
      url: '/spaces/:id/members/:user',
      schema: { params: memberParams },
      handler: async (request, reply) =>
        commitChange(db, request, reply, () => setSpaceMember(db, request.params.id, currentUser(request).id, request.params.user, member)),
    });
  }
}
