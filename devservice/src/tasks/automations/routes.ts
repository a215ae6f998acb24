/**
 * Automation requests. Bodies:
 * - POST /projects/<ref>/automations/read: `text`. Answers `{rule, note}`, or 400 with a sentence
 *   saying which words the stand-in reader could not read.
 * - POST /projects/<ref>/automations: `text`, `rule` (as read). Answers `{automation}` (201), on.
 * - GET /projects/<ref>/automations: `{automations}`, each with `can_change`.
 * - PATCH /automations/<id>: `active`. DELETE /automations/<id>.
 * A rule: `when` {`kind`: created, done, moved_to + `stage_id`, assigned_to + `user_id`,
 * label_added + `label_id`} and `then`, 1 to 10 actions {`kind`: assign + `user_id` (null: nobody),
 * due_in_days + `days`, priority + `value`, add_label + `label_id`, move_to + `stage_id`,
 * comment + `text`, notify + `user_id`}.
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../../db/database.js';
import { answer, ok } from '../../http/failure.js';
import { idParams, refParams, uuid } from '../../http/schemas.js';
import { typed } from '../../http/typedRoutes.js';
import { currentUser } from '../../identity/authenticate.js';
import { liveMembership } from '../../workspaces/access.js';
import { PRIORITIES } from '../records.js';
import { MAX_ACTIONS, readRule, type Rule } from './reader.js';
import { addAutomation, changeableAutomation, deleteAutomation, listAutomations, readerNames, setAutomationActive } from './rules.js';

export const READER_NOTE = 'Read by the development service’s stand-in reader, which knows a fixed set of phrasings.';

const sentence = { type: 'string', minLength: 1, maxLength: 2000 } as const;
const kindWith = (kind: string, properties: Record<string, unknown> = {}) =>
  ({ type: 'object', required: ['kind', ...Object.keys(properties)], additionalProperties: false, properties: { kind: { const: kind }, ...properties } }) as const;

const whenSchema = {
  oneOf: [
    kindWith('created'),
    kindWith('done'),
    kindWith('moved_to', { stage_id: uuid }),
    kindWith('assigned_to', { user_id: uuid }),
    kindWith('label_added', { label_id: uuid }),
  ],
};
const actionSchema = {
  oneOf: [
    kindWith('assign', { user_id: { anyOf: [uuid, { type: 'null' }] } }),
    kindWith('due_in_days', { days: { type: 'integer', minimum: 0, maximum: 999 } }),
    kindWith('priority', { value: { type: 'string', enum: PRIORITIES } }),
    kindWith('add_label', { label_id: uuid }),
    kindWith('move_to', { stage_id: uuid }),
    kindWith('comment', { text: { type: 'string', minLength: 1, maxLength: 2000 } }),
    kindWith('notify', { user_id: uuid }),
  ],
};
const saveBody = {
  type: 'object',
  required: ['text', 'rule'],
  additionalProperties: false,
  properties: {
    text: sentence,
    rule: {
      type: 'object',
      required: ['when', 'then'],
      additionalProperties: false,
      properties: { when: whenSchema, then: { type: 'array', minItems: 1, maxItems: MAX_ACTIONS, items: actionSchema } },
    },
  },
};
const readBody = { type: 'object', required: ['text'], additionalProperties: false, properties: { text: sentence } } as const;
const activeBody = { type: 'object', required: ['active'], additionalProperties: false, properties: { active: { type: 'boolean' } } } as const;

export function registerAutomationRoutes(untyped: FastifyInstance, db: Db): void {
  const app = typed(untyped);

  app.get('/projects/:ref/automations', { schema: { params: refParams } }, async (request, reply) => {
    const user = currentUser(request);
    const membership = liveMembership(db, request.params.ref, user.id);
    return answer(request, reply, membership.ok ? ok({ automations: listAutomations(db, membership.value, user.id) }) : membership);
  });

  app.post('/projects/:ref/automations/read', { schema: { params: refParams, body: readBody } }, async (request, reply) => {
    const user = currentUser(request);
    const membership = liveMembership(db, request.params.ref, user.id);
    const read = membership.ok ? readRule(request.body.text, readerNames(db, membership.value, user.id)) : membership;
    return answer(request, reply, read.ok ? ok({ rule: read.value, note: READER_NOTE }) : read);
  });

  // The rule's shape is checked by the schema; its own type is what the schema describes.
  untyped.post<{ Params: { ref: string }; Body: { text: string; rule: Rule } }>(
    '/projects/:ref/automations',
    { schema: { params: refParams, body: saveBody } },
    async (request, reply) => {
      const user = currentUser(request);
      const membership = liveMembership(db, request.params.ref, user.id);
      const saved = membership.ok ? addAutomation(db, membership.value, user.id, request.body.text, request.body.rule) : membership;
      return answer(request, reply, saved.ok ? ok({ automation: saved.value }) : saved, 201);
    },
  );

  app.patch('/automations/:id', { schema: { params: idParams, body: activeBody } }, async (request, reply) => {
    const found = changeableAutomation(db, request.params.id, currentUser(request).id, 'change');
    return answer(request, reply, found.ok ? ok({ automation: setAutomationActive(db, found.value, request.body.active) }) : found);
  });

  app.delete('/automations/:id', { schema: { params: idParams } }, async (request, reply) => {
    const found = changeableAutomation(db, request.params.id, currentUser(request).id, 'remove');
    if (!found.ok) return answer(request, reply, found);
    deleteAutomation(db, found.value);
    return reply.code(204).send();
  });
}
