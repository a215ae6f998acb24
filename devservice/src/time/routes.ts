/**
 * Time tracking requests. Bodies:
 * - POST /projects/<ref>/time/start: `task_id` (or null), `note`. Answers `{entry}` (201); a timer
 *   running elsewhere is stopped first.
 * - POST /time/<id>/stop. Answers `{entry}`.
 * - GET /timer: `{running, last_active_at}`.
 * - GET /projects/<ref>/time?days=<1..90, default 14>&scope=<all|main|Space id>: `{entries, last_active_at}`.
 * - POST /projects/<ref>/time: `started_at`, `stopped_at` (required), `task_id`, `note`.
 * - PATCH /time/<id>: `started_at`, `stopped_at` (not while running), `task_id`, `note`, `reviewed`.
 * - DELETE /time/<id>.
 * Each change sends `time.changed` with the workspace id to its members.
 */
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { commitChange } from '../http/commitChange.js';
import { answer, ok, type Result } from '../http/failure.js';
import { idParams, refParams, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { taskScope } from '../tasks/list.js';
import { liveMembership } from '../workspaces/access.js';
import { addEntry, deleteEntry, editEntry, lastActiveOf, listEntries, runningEntry, startTimer, stopEntry, type TimeChange } from './entries.js';

const time = { type: 'string', minLength: 10, maxLength: 40 } as const;
const taskId = { anyOf: [uuid, { type: 'null' }] } as const;
const note = { type: 'string', maxLength: 500 } as const;

const startBody = { type: 'object', additionalProperties: false, properties: { task_id: taskId, note } } as const;
const addBody = {
  type: 'object',
  required: ['started_at', 'stopped_at'],
  additionalProperties: false,
  properties: { started_at: time, stopped_at: time, task_id: taskId, note },
} as const;
const patchBody = {
  type: 'object',
  minProperties: 1,
  additionalProperties: false,
  properties: { started_at: time, stopped_at: time, task_id: taskId, note, reviewed: { type: 'boolean' } },
} as const;
const listQuery = {
  type: 'object',
  properties: { days: { type: 'string', pattern: '^[0-9]{1,2}$' }, scope: { type: 'string', minLength: 1, maxLength: 100 } },
} as const;

export function registerTimeRoutes(untyped: FastifyInstance, db: Db): void {
  const app = typed(untyped);
  const commit = <T>(request: FastifyRequest, reply: FastifyReply, change: () => Result<TimeChange<T>>, status = 200) =>
    commitChange(db, request, reply, change, { status });

  app.get('/timer', async (request) => {
    const user = currentUser(request);
    return { running: runningEntry(db, user.id), last_active_at: lastActiveOf(db, user.id) };
  });

  app.get('/projects/:ref/time', { schema: { params: refParams, querystring: listQuery } }, async (request, reply) => {
    const user = currentUser(request);
    const days = Number(request.query.days ?? 14);
    const result = ((): Result<unknown> => {
      if (days < 1 || days > 90) return { ok: false, failure: { status: 400, code: 'bad_request', message: 'Ask for 1 to 90 days of time.' } };
      const membership = liveMembership(db, request.params.ref, user.id);
      if (!membership.ok) return membership;
      const scope = taskScope(membership.value, request.query.scope);
      if (!scope.ok) return scope;
      return ok({ entries: listEntries(db, membership.value, user.id, scope.value, days), last_active_at: lastActiveOf(db, user.id) });
    })();
    return answer(request, reply, result);
  });

  app.post('/projects/:ref/time/start', { schema: { params: refParams, body: startBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const user = currentUser(request);
      const membership = liveMembership(db, request.params.ref, user.id);
      return membership.ok ? startTimer(db, membership.value, user.id, request.body ?? {}) : membership;
    }, 201),
  );

  app.post('/projects/:ref/time', { schema: { params: refParams, body: addBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const user = currentUser(request);
      const membership = liveMembership(db, request.params.ref, user.id);
      return membership.ok ? addEntry(db, membership.value, user.id, request.body) : membership;
    }, 201),
  );

  app.post('/time/:id/stop', { schema: { params: idParams } }, async (request, reply) =>
    commit(request, reply, () => stopEntry(db, request.params.id, currentUser(request).id)),
  );

  app.patch('/time/:id', { schema: { params: idParams, body: patchBody } }, async (request, reply) =>
    commit(request, reply, () => editEntry(db, request.params.id, currentUser(request).id, request.body)),
  );

  app.delete('/time/:id', { schema: { params: idParams } }, async (request, reply) =>
    commit(request, reply, () => deleteEntry(db, request.params.id, currentUser(request).id)),
  );
}
