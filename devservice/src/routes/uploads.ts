/** Upload preparation for workspace files, conversations, personal files and boards; finishing. */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { answer } from '../http/failure.js';
import { liveMembership, memberArea } from '../workspaces/access.js';
import { boardFor, conversationFor } from '../workspaces/places.js';
import {
  conversationUploadBody,
  finishUpload,
  mediaUploadBody,
  personalUploadBody,
  prepareUpload,
  type UploadFields,
} from '../uploads/prepare.js';
import type { StorageSlot } from '../uploads/storageSlot.js';

const UUID_PATTERN = '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$';
const idParam = (name: string, extra: Record<string, unknown> = {}) => ({
  type: 'object',
  required: [name, ...Object.keys(extra)],
  properties: { [name]: { type: 'string', minLength: 1, maxLength: 200 }, ...extra },
});
const attachmentParam = { attachmentId: { type: 'string', pattern: UUID_PATTERN } };

export function registerUploadRoutes(app: FastifyInstance, db: Db, slot: StorageSlot): void {
  app.post(
    '/projects/:ref/files/uploads',
    {
      schema: {
        params: idParam('ref'),
        querystring: { type: 'object', properties: { scope: { type: 'string', minLength: 1, maxLength: 100 } } },
        body: mediaUploadBody,
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref } = request.params as { ref: string };
      const { scope } = request.query as { scope?: string };
      const place = memberArea(db, ref, user.id, scope);
      if (!place.ok) return answer(request, reply, place);
      const { membership, area } = place.value;
      const target = {
        context: 'project' as const,
        projectId: membership.project.id,
        spaceId: area.kind === 'space' ? area.id : null,
        conversationId: null,
        boardId: null,
      };
      return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body as UploadFields));
    },
  );

  app.post(
    '/projects/:ref/files/:attachmentId/finish',
    {
      schema: {
        params: idParam('ref', attachmentParam),
        querystring: {
          type: 'object',
          properties: { folder: { type: 'string', pattern: UUID_PATTERN }, modified: { type: 'string', pattern: '^[0-9]{1,15}$' } },
        },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref, attachmentId } = request.params as { ref: string; attachmentId: string };
      const { folder, modified } = request.query as { folder?: string; modified?: string };
      const membership = liveMembership(db, ref, user.id);
      if (!membership.ok) return answer(request, reply, membership);
      const where = { context: 'project' as const, projectId: membership.value.project.id, attachmentId: attachmentId.toLowerCase() };
      const extra = { folderId: folder?.toLowerCase() ?? null, modifiedMs: modified === undefined ? null : Number(modified) };
      return answer(request, reply, finishUpload(db, slot, user.id, where, extra));
    },
  );

  app.post('/conversations/:id/uploads', { schema: { params: idParam('id'), body: conversationUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const place = conversationFor(db, (request.params as { id: string }).id, user.id);
    if (!place.ok) return answer(request, reply, place);
    const target = { context: 'conversation' as const, projectId: place.value.projectId, spaceId: place.value.spaceId, conversationId: place.value.id, boardId: null };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body as UploadFields));
  });

  app.post('/boards/:id/uploads', { schema: { params: idParam('id'), body: mediaUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const place = boardFor(db, (request.params as { id: string }).id, user.id);
    if (!place.ok) return answer(request, reply, place);
    const target = { context: 'board' as const, projectId: place.value.projectId, spaceId: place.value.spaceId, conversationId: null, boardId: place.value.id };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body as UploadFields));
  });

  app.post('/personal/uploads', { schema: { body: personalUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const target = { context: 'personal' as const, projectId: null, spaceId: null, conversationId: null, boardId: null };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body as UploadFields));
  });

  app.post(
    '/personal/files/:attachmentId/finish',
    { schema: { params: { type: 'object', required: ['attachmentId'], properties: attachmentParam } } },
    async (request, reply) => {
      const user = currentUser(request);
      const { attachmentId } = request.params as { attachmentId: string };
      const where = { context: 'personal' as const, projectId: null, attachmentId: attachmentId.toLowerCase() };
      return answer(request, reply, finishUpload(db, slot, user.id, where, { folderId: null, modifiedMs: null }));
    },
  );

}
