/**
 * Conversations and their messages: lists per workspace area, new chats and group members,
 * history pages, sync with a cursor, idempotent sends, delivery and read marks, receipts,
 * edits and deletes. Every write runs in one transaction; its realtime events go out after
 * the commit, to the people who may see the conversation.
 */
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { answer, badRequest, ok, sendFailure, type Result } from '../http/failure.js';
import { busOf } from '../realtime/bus.js';
import type { StorageSlot } from '../uploads/storageSlot.js';
import { liveMembership, memberArea, resolveScope } from '../workspaces/access.js';
import { conversationFor } from '../workspaces/places.js';
import { conversationRow } from '../chat/audience.js';
import { changeMembers, conversationRecord, createConversation, listConversations, type ListArea } from '../chat/conversations.js';
import { historyPage, syncAnswer } from '../chat/history.js';
import { markDelivered, markRead, receiptsOf } from '../chat/marks.js';
import { deleteMessage, editMessage, sendMessage, type Changed, type SendInput } from '../chat/messages.js';
import { inTransaction } from '../chat/transaction.js';
import { idParams, refParams, scopeQuery, seqText, uuid, UUID_PATTERN } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';

const seqBody = {
  type: 'object',
  required: ['seq'],
  additionalProperties: false,
  properties: { seq: { type: 'integer', minimum: 0, maximum: Number.MAX_SAFE_INTEGER } },
} as const;
const peopleList = { type: 'array', maxItems: 200, items: uuid } as const;

/** The largest page of history one request may ask for. */
const MAX_PAGE = 100;
const DEFAULT_PAGE = 50;
/** Receipts are asked for in groups of at most this many messages. */
const MAX_RECEIPT_IDS = 200;
export const MAX_BODY_CHARS = 20_000;

export function registerConversationRoutes(untyped: FastifyInstance, db: Db, slot: StorageSlot): void {
  const app = typed(untyped);
  const bus = busOf(db);

  /** Runs a change in a transaction, answers it, and publishes its events once committed. */
  function commit<T>(request: FastifyRequest, reply: FastifyReply, change: () => Result<Changed<T>>, status: (value: T) => number = () => 200) {
    const result = inTransaction(db, change);
    if (!result.ok) return sendFailure(request, reply, result.failure);
    bus.publish(...result.value.deliveries);
    return reply.code(status(result.value.value)).send(result.value.value);
  }

  /** The conversation named by the `id` parameter, when the caller is in it and may see it. */
  function placeOf(request: FastifyRequest, id: string) {
    return conversationFor(db, id, currentUser(request).id);
  }

  app.get(
    '/projects/:ref/conversations',
    {
      schema: {
        params: refParams,
        querystring: {
          type: 'object',
          properties: {
            ...scopeQuery.properties,
            // The chat list is the only section of conversations this service keeps.
            section: { type: 'string', enum: ['chats'] },
            selected: { type: 'string', minLength: 1, maxLength: 200 },
          },
        },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref } = request.params;
      const { scope } = request.query;
      const membership = liveMembership(db, ref, user.id);
      if (!membership.ok) return answer(request, reply, membership);
      let area: ListArea = { kind: 'all' };
      if (scope !== undefined && scope !== 'all') {
        const resolved = resolveScope(membership.value, scope);
        if (!resolved.ok) return answer(request, reply, resolved);
        area = resolved.value;
      }
      return { conversations: listConversations(db, membership.value, user.id, area) };
    },
  );

  app.post(
    '/projects/:ref/conversations',
    {
      schema: {
        params: refParams,
        querystring: scopeQuery,
        body: {
          type: 'object',
          required: ['kind', 'member_ids'],
          additionalProperties: false,
          properties: { kind: { type: 'string', enum: ['group', 'direct'] }, name: { type: 'string', maxLength: 100 }, member_ids: peopleList },
        },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref } = request.params;
      const { scope } = request.query;
      return commit(
        request,
        reply,
        () => {
          const place = memberArea(db, ref, user.id, scope);
          if (!place.ok) return place;
          return createConversation(db, place.value.membership, user.id, place.value.area, request.body);
        },
        (value) => (value.created ? 201 : 200),
      );
    },
  );

  app.get('/conversations/:id', { schema: { params: idParams } }, async (request, reply) => {
    const place = placeOf(request, request.params.id);
    if (!place.ok) return answer(request, reply, place);
    return { conversation: conversationRecord(db, conversationRow(db, place.value.id), currentUser(request).id) };
  });

  app.post(
    '/conversations/:id/members',
    {
      schema: {
        params: idParams,
        body: { type: 'object', minProperties: 1, additionalProperties: false, properties: { add: peopleList, remove: peopleList } },
      },
    },
    async (request, reply) =>
      commit(request, reply, () => {
        const place = placeOf(request, request.params.id);
        if (!place.ok) return place;
        return changeMembers(db, place.value.membership, currentUser(request).id, place.value.id, request.body);
      }),
  );

  app.get(
    '/conversations/:id/messages',
    {
      schema: {
        params: idParams,
        querystring: {
          type: 'object',
          properties: { limit: { type: 'string', pattern: '^[0-9]{1,3}$' }, before_seq: seqText, after_seq: seqText },
        },
      },
    },
    async (request, reply) => {
      const { query } = request;
      const limit = query.limit === undefined ? DEFAULT_PAGE : Number(query.limit);
      if (limit < 1 || limit > MAX_PAGE) return answer(request, reply, badRequest(`The query parameter "limit" must be from 1 to ${MAX_PAGE}.`));
      if (query.before_seq !== undefined && query.after_seq !== undefined) {
        return answer(request, reply, badRequest('Ask for messages before a seq or after one, not both.'));
      }
      const place = placeOf(request, request.params.id);
      if (!place.ok) return answer(request, reply, place);
      return historyPage(db, place.value.id, {
        limit,
        beforeSeq: query.before_seq === undefined ? undefined : Number(query.before_seq),
        afterSeq: query.after_seq === undefined ? undefined : Number(query.after_seq),
      });
    },
  );

  app.post(
    '/conversations/:id/messages',
    {
      schema: {
        params: idParams,
        body: {
          type: 'object',
          required: ['id'],
          additionalProperties: false,
          properties: {
            id: uuid,
            body: { type: 'string', maxLength: MAX_BODY_CHARS },
            reply_to: { anyOf: [uuid, { type: 'null' }] },
            attachments: { type: 'array', maxItems: 20, uniqueItems: true, items: uuid },
          },
        },
      },
    },
    async (request, reply) => {
      const { body } = request;
      const input: SendInput = { id: body.id, body: body.body ?? '', reply_to: body.reply_to ?? null, attachments: body.attachments ?? [] };
      return commit(
        request,
        reply,
        () => {
          const place = placeOf(request, request.params.id);
          if (!place.ok) return place;
          return sendMessage(db, slot, currentUser(request).id, place.value.id, input);
        },
        (value) => (value.created ? 201 : 200),
      );
    },
  );

  app.get(
    '/conversations/:id/sync',
    { schema: { params: idParams, querystring: { type: 'object', properties: { cursor: { type: 'string', minLength: 1, maxLength: 400 } } } } },
    async (request, reply) => {
      const place = placeOf(request, request.params.id);
      if (!place.ok) return answer(request, reply, place);
      return answer(request, reply, syncAnswer(db, place.value.id, request.query.cursor));
    },
  );

  const marks: [string, (db: Db, cid: string, userId: string, seq: number) => Changed<object>][] = [
    ['delivered', markDelivered],
    ['read', markRead],
  ];
  for (const [path, mark] of marks) {
    app.post(`/conversations/:id/${path}`, { schema: { params: idParams, body: seqBody } }, async (request, reply) =>
      commit(request, reply, () => {
        const place = placeOf(request, request.params.id);
        if (!place.ok) return place;
        return ok(mark(db, place.value.id, currentUser(request).id, request.body.seq));
      }),
    );
  }

  app.get(
    '/conversations/:id/receipts',
    { schema: { params: idParams, querystring: { type: 'object', required: ['ids'], properties: { ids: { type: 'string', minLength: 1, maxLength: 8000 } } } } },
    async (request, reply) => {
      const ids = request.query.ids.split(',');
      if (ids.length > MAX_RECEIPT_IDS) return answer(request, reply, badRequest(`Ask for the receipts of at most ${MAX_RECEIPT_IDS} messages at once.`));
      if (!ids.every((id) => new RegExp(UUID_PATTERN).test(id))) return answer(request, reply, badRequest('The query parameter "ids" must list message ids separated by commas.'));
      const place = placeOf(request, request.params.id);
      if (!place.ok) return answer(request, reply, place);
      return { messages: receiptsOf(db, place.value.id, ids) };
    },
  );

  app.delete('/messages/:id', { schema: { params: idParams } }, async (request, reply) =>
    commit(request, reply, () => deleteMessage(db, currentUser(request).id, request.params.id)),
  );

  app.patch(
    '/messages/:id',
    {
      schema: {
        params: idParams,
        body: { type: 'object', required: ['body'], additionalProperties: false, properties: { body: { type: 'string', maxLength: MAX_BODY_CHARS } } },
      },
    },
    async (request, reply) =>
      commit(request, reply, () => editMessage(db, currentUser(request).id, request.params.id, request.body.body)),
  );
}
