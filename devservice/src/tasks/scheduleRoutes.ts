/**
 * Repeating-task schedules. Bodies:
 * - GET /projects/<ref>/recurring?scope=<all|main|Space id>: `{recurring}`.
 * - POST /projects/<ref>/recurring: `title`, `every` (day, week, month) required; `weekday`
 *   (0 = Monday … 6 = Sunday, default 0, for week), `day_of_month` (1 to 28, default 1, for
 *   month), `hour_utc` (0 to 23, default 8), `notes`, `priority`, `assignee_id`,
 *   `sub_project_id` (a Space id or null). Answers `{recurring}` (201), the new schedule.
 * - PATCH /recurring/<id>: `active`. DELETE /recurring/<id>.
 * With test controls on, POST /__test/clock {`now`: an ISO time or null for real time} moves the
 * service's clock and runs the schedules due then; it answers `{now, made}` (task ids).
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { answer, badRequest, ok, type Result } from '../http/failure.js';
import { idParams, refParams, scopeQuery, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { liveMembership } from '../workspaces/access.js';
import { taskScope } from './list.js';
import { PRIORITIES } from './records.js';
import type { ScheduleRunner } from './scheduleRunner.js';
import { addSchedule, deleteSchedule, listSchedules, scheduleFor, scheduleRecord, setScheduleActive } from './schedules.js';

const scheduleBody = {
  type: 'object',
  required: ['title', 'every'],
  additionalProperties: false,
  properties: {
    title: { type: 'string', minLength: 1, maxLength: 500 },
    notes: { type: 'string', maxLength: 20_000 },
    priority: { anyOf: [{ type: 'string', enum: PRIORITIES }, { type: 'null' }] },
    assignee_id: { anyOf: [uuid, { type: 'null' }] },
    every: { type: 'string', enum: ['day', 'week', 'month'] },
    weekday: { anyOf: [{ type: 'integer', minimum: 0, maximum: 6 }, { type: 'null' }] },
    day_of_month: { anyOf: [{ type: 'integer', minimum: 1, maximum: 28 }, { type: 'null' }] },
    hour_utc: { type: 'integer', minimum: 0, maximum: 23 },
    sub_project_id: { anyOf: [uuid, { type: 'null' }] },
  },
} as const;
const activeBody = { type: 'object', required: ['active'], additionalProperties: false, properties: { active: { type: 'boolean' } } } as const;
const clockBody = { type: 'object', required: ['now'], additionalProperties: false, properties: { now: { type: ['string', 'null'], maxLength: 40 } } } as const;

export function registerScheduleRoutes(untyped: FastifyInstance, db: Db, runner: ScheduleRunner): void {
  const app = typed(untyped);

  app.get('/projects/:ref/recurring', { schema: { params: refParams, querystring: scopeQuery } }, async (request, reply) => {
    const membership = liveMembership(db, request.params.ref, currentUser(request).id);
    const scope = membership.ok ? taskScope(membership.value, request.query.scope) : membership;
    if (!membership.ok || !scope.ok) return answer(request, reply, scope);
    return { recurring: listSchedules(db, membership.value, scope.value).map(scheduleRecord) };
  });

  app.post('/projects/:ref/recurring', { schema: { params: refParams, body: scheduleBody } }, async (request, reply) => {
    const user = currentUser(request);
    const membership = liveMembership(db, request.params.ref, user.id);
    const made = membership.ok ? addSchedule(db, membership.value, user.id, request.body, runner.now()) : membership;
    return answer(request, reply, made.ok ? ok({ recurring: scheduleRecord(made.value) }) : made, 201);
  });

  app.patch('/recurring/:id', { schema: { params: idParams, body: activeBody } }, async (request, reply) => {
    const found = scheduleFor(db, request.params.id, currentUser(request).id);
    const changed = found.ok ? ok({ recurring: scheduleRecord(setScheduleActive(db, found.value, request.body.active, runner.now())) }) : found;
    return answer(request, reply, changed);
  });

  app.delete('/recurring/:id', { schema: { params: idParams } }, async (request, reply) => {
    const found = scheduleFor(db, request.params.id, currentUser(request).id);
    if (!found.ok) return answer(request, reply, found);
    deleteSchedule(db, found.value);
    return reply.code(204).send();
  });
}

export function registerClockControl(untyped: FastifyInstance, runner: ScheduleRunner): void {
  typed(untyped).post('/__test/clock', { schema: { body: clockBody } }, async (request, reply) => {
    const result = ((): Result<{ now: string; made: string[] }> => {
      const { now } = request.body;
      const at = now === null ? null : new Date(now);
      if (at !== null && Number.isNaN(at.getTime())) return badRequest('Give the clock a time such as 2026-03-02T09:00:00Z, or null for real time.');
      runner.setNow(at);
      return ok({ now: runner.now().toISOString(), made: runner.runDue() });
    })();
    return answer(request, reply, result);
  });
}
