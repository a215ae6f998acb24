/**
 * Task requests: the list of a scope, one task, create, update, move, move to another area,
 * archive, bring back, delete; and the workspace's stages and labels. Every change runs in one
 * transaction; its realtime events go out after the commit to those who may see the task, and
 * then the workspace's automations run on what happened.
 *
 * Bodies (all fields optional unless named):
 * - POST /projects/<ref>/tasks: `title` (required), `notes`, `stage_id`, `assignee_id`, `priority`
 *   (urgent, high, normal, low), `labels` (label ids), `due_at`, `start_at` (ISO times),
 *   `estimate_minutes`, `repeat` (daily, weekdays, weekly, fortnightly, monthly), `parent_id`,
 *   `depends_on` (task ids), `ticket_key`, `subsystem`, `sub_project_id` (a Space id or null).
 *   Answers `{task}` (201).
 * - PATCH /tasks/<id>: any of those but `sub_project_id`, at least one. Answers `{task}`.
 * - POST /tasks/<id>/move: `stage_id` (required), `before_id` (a task id or null: the end).
 * - POST /tasks/<id>/scope: `sub_project_id` (required, null: the main area).
 * - POST /projects/<ref>/stages: `name`, `is_done`; PATCH /stages/<id>: `name`, `is_done`;
 *   POST /projects/<ref>/stages/order: `ids` (every stage once). Each answers `{stages}`.
 * - POST /projects/<ref>/labels: `name`, `colour` (marmalade, mint, jam, blueberry, grey).
 * - GET /tasks/<id>/comments: `{comments}`; POST /tasks/<id>/comments: `body`. Answers `{comment}` (201).
 */
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { commitChange } from '../http/commitChange.js';
import { answer, badRequest, ok, type Result } from '../http/failure.js';
import { idParams, refParams, scopeQuery, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { liveMembership } from '../workspaces/access.js';
import { taskFor } from './access.js';
import { addComment, commentsOf } from './comments.js';
import { taskList } from './list.js';
import { areaForNewTask, createTask, deleteTask, moveTask, moveTaskScope, setArchived, updateTask } from './operations.js';
import { LABEL_COLOURS, PRIORITIES, REPEATS, taskRecord } from './records.js';
import { addLabel, addStage, changeStage, orderStages } from './setup.js';
import type { TaskChange, Trigger } from './triggers.js';

const isoTime = { type: ['string', 'null'], minLength: 10, maxLength: 40 } as const;
const idList = { type: 'array', maxItems: 200, items: uuid } as const;
const text = (max: number) => ({ type: 'string', maxLength: max }) as const;

const fieldProperties = {
  title: { type: 'string', minLength: 1, maxLength: 500 },
  notes: text(20_000),
  stage_id: uuid,
  assignee_id: { anyOf: [uuid, { type: 'null' }] },
  priority: { anyOf: [{ type: 'string', enum: PRIORITIES }, { type: 'null' }] },
  labels: idList,
  due_at: isoTime,
  start_at: isoTime,
  estimate_minutes: { anyOf: [{ type: 'integer', minimum: 1, maximum: 1_000_000 }, { type: 'null' }] },
  repeat: { anyOf: [{ type: 'string', enum: REPEATS }, { type: 'null' }] },
  parent_id: { anyOf: [uuid, { type: 'null' }] },
  depends_on: idList,
  ticket_key: { type: ['string', 'null'], maxLength: 40 },
  subsystem: { type: ['string', 'null'], maxLength: 100 },
} as const;

const createBody = {
  type: 'object',
  required: ['title'],
  additionalProperties: false,
  properties: { ...fieldProperties, sub_project_id: { anyOf: [uuid, { type: 'null' }] } },
} as const;
const updateBody = { type: 'object', minProperties: 1, additionalProperties: false, properties: fieldProperties } as const;
const moveBody = {
  type: 'object',
  required: ['stage_id'],
  additionalProperties: false,
  properties: { stage_id: uuid, before_id: { anyOf: [uuid, { type: 'null' }] } },
} as const;
const scopeBody = {
  type: 'object',
  required: ['sub_project_id'],
  additionalProperties: false,
  properties: { sub_project_id: { anyOf: [uuid, { type: 'null' }] } },
} as const;
const stageName = { type: 'string', minLength: 1, maxLength: 80 } as const;
const stageBody = { type: 'object', required: ['name'], additionalProperties: false, properties: { name: stageName, is_done: { type: 'boolean' } } } as const;
const stagePatch = { type: 'object', minProperties: 1, additionalProperties: false, properties: { name: stageName, is_done: { type: 'boolean' } } } as const;
const orderBody = { type: 'object', required: ['ids'], additionalProperties: false, properties: { ids: { type: 'array', minItems: 1, maxItems: 100, items: uuid } } } as const;
const commentBody = { type: 'object', required: ['body'], additionalProperties: false, properties: { body: { type: 'string', minLength: 1, maxLength: 10_000 } } } as const;
const labelBody = {
  type: 'object',
  required: ['name'],
  additionalProperties: false,
  properties: { name: { type: 'string', minLength: 1, maxLength: 60 }, colour: { type: 'string', enum: LABEL_COLOURS } },
} as const;

/** Runs once a task change has committed, with what happened (automations listen here). */
export type TriggerListener = (triggers: readonly Trigger[]) => void;

export function registerTaskRoutes(untyped: FastifyInstance, db: Db, onTriggers: TriggerListener = () => undefined): void {
  const app = typed(untyped);
  const commit = <T>(request: FastifyRequest, reply: FastifyReply, change: () => Result<TaskChange<T>>, status = 200) =>
    commitChange(db, request, reply, change, { status, afterPublish: (committed) => onTriggers(committed.triggers) });

  const place = (request: FastifyRequest, id: string) => taskFor(db, id, currentUser(request).id);

  app.get('/projects/:ref/tasks', { schema: { params: refParams, querystring: scopeQuery } }, async (request, reply) =>
    answer(request, reply, taskList(db, request.params.ref, currentUser(request).id, request.query.scope)),
  );

  app.get('/projects/:ref/tasks/archived', { schema: { params: refParams, querystring: scopeQuery } }, async (request, reply) =>
    answer(request, reply, taskList(db, request.params.ref, currentUser(request).id, request.query.scope, true)),
  );

  app.post('/projects/:ref/tasks', { schema: { params: refParams, querystring: scopeQuery, body: createBody } }, async (request, reply) => {
    const user = currentUser(request);
    const { sub_project_id: space, ...fields } = request.body;
    return commit(request, reply, () => {
      const membership = liveMembership(db, request.params.ref, user.id);
      if (!membership.ok) return membership;
      const area = areaForNewTask(db, membership.value, user.id, space, fields.parent_id);
      if (!area.ok) return area;
      return createTask(db, { project: membership.value.project, spaceId: area.value, createdBy: user.id, fields });
    }, 201);
  });

  app.get('/tasks/:id', { schema: { params: idParams } }, async (request, reply) => {
    const found = place(request, request.params.id);
    return answer(request, reply, found.ok ? ok({ task: taskRecord(found.value.row) }) : found);
  });

  app.patch('/tasks/:id', { schema: { params: idParams, body: updateBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const found = place(request, request.params.id);
      return found.ok ? updateTask(db, found.value, request.body) : found;
    }),
  );

  app.post('/tasks/:id/move', { schema: { params: idParams, body: moveBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const found = place(request, request.params.id);
      return found.ok ? moveTask(db, found.value, request.body.stage_id, request.body.before_id ?? null) : found;
    }),
  );

  app.post('/tasks/:id/scope', { schema: { params: idParams, body: scopeBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const found = place(request, request.params.id);
      return found.ok ? moveTaskScope(db, found.value, request.body.sub_project_id) : found;
    }),
  );

  for (const [path, archived] of [['/tasks/:id/archive', true], ['/tasks/:id/unarchive', false]] as const) {
    app.post(path, { schema: { params: idParams } }, async (request, reply) =>
      commit(request, reply, () => {
        const found = place(request, request.params.id);
        return found.ok ? setArchived(db, found.value, archived) : found;
      }),
    );
  }

  app.delete('/tasks/:id', { schema: { params: idParams } }, async (request, reply) =>
    commit(request, reply, () => {
      const found = place(request, request.params.id);
      return found.ok ? deleteTask(db, found.value) : found;
    }),
  );

  app.get('/tasks/:id/comments', { schema: { params: idParams } }, async (request, reply) => {
    const found = place(request, request.params.id);
    return answer(request, reply, found.ok ? ok({ comments: commentsOf(db, found.value.row.id) }) : found);
  });

  app.post('/tasks/:id/comments', { schema: { params: idParams, body: commentBody } }, async (request, reply) =>
    commit(request, reply, () => {
      const found = place(request, request.params.id);
      if (!found.ok) return found;
      if (request.body.body.trim() === '') return badRequest('Write something to comment.');
      const { comment, delivery } = addComment(db, found.value.row, currentUser(request).id, request.body.body);
      return ok({ value: { comment }, deliveries: [delivery], triggers: [] });
    }, 201),
  );

  app.post('/projects/:ref/stages', { schema: { params: refParams, body: stageBody } }, async (request, reply) =>
    commit(request, reply, () => addStage(db, request.params.ref, currentUser(request).id, request.body), 201),
  );

  app.patch('/stages/:id', { schema: { params: idParams, body: stagePatch } }, async (request, reply) =>
    commit(request, reply, () => changeStage(db, request.params.id, currentUser(request).id, request.body)),
  );

  app.post('/projects/:ref/stages/order', { schema: { params: refParams, body: orderBody } }, async (request, reply) =>
    commit(request, reply, () => orderStages(db, request.params.ref, currentUser(request).id, request.body.ids)),
  );

  app.post('/projects/:ref/labels', { schema: { params: refParams, body: labelBody } }, async (request, reply) =>
    commit(request, reply, () => addLabel(db, request.params.ref, currentUser(request).id, request.body), 201),
  );
}
