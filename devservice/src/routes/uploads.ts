/** Upload preparation for workspace files, conversations, personal files and boards; finishing. */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { currentUser } from '../identity/authenticate.js';
import { answer } from '../http/failure.js';
import { liveMembership, memberArea } from '../workspaces/access.js';
import { boardFor, conversationFor } from '../workspaces/places.js';
import { idParams, refParams, scopeQuery, seqText, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { conversationUploadBody, finishUpload, mediaUploadBody, personalUploadBody, prepareUpload } from '../uploads/prepare.js';
import type { StorageSlot } from '../uploads/storageSlot.js';

const attachmentParams = { type: 'object', required: ['attachmentId'], properties: { attachmentId: uuid } } as const;
const refAttachmentParams = {
  type: 'object',
  required: ['ref', 'attachmentId'],
  properties: { ...refParams.properties, ...attachmentParams.properties },
} as const;

export function registerUploadRoutes(untyped: FastifyInstance, db: Db, slot: StorageSlot): void {
  const app = typed(untyped);
  app.post(
    '/projects/:ref/files/uploads',
    {
      schema: {
        params: refParams,
        querystring: scopeQuery,
        body: mediaUploadBody,
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const place = memberArea(db, request.params.ref, user.id, request.query.scope);
      if (!place.ok) return answer(request, reply, place);
      const { membership, area } = place.value;
      const target = {
        context: 'project' as const,
        projectId: membership.project.id,
        spaceId: area.kind === 'space' ? area.id : null,
        conversationId: null,
        boardId: null,
      };
      return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body));
    },
  );

  app.post(
    '/projects/:ref/files/:attachmentId/finish',
    {
      schema: {
        params: refAttachmentParams,
        querystring: { type: 'object', properties: { folder: uuid, modified: seqText } },
      },
    },
    async (request, reply) => {
      const user = currentUser(request);
      const { ref, attachmentId } = request.params;
      const { folder, modified } = request.query;
      const membership = liveMembership(db, ref, user.id);
      if (!membership.ok) return answer(request, reply, membership);
      const where = { context: 'project' as const, projectId: membership.value.project.id, attachmentId: attachmentId.toLowerCase() };
      const extra = { folderId: folder?.toLowerCase() ?? null, modifiedMs: modified === undefined ? null : Number(modified) };
      return answer(request, reply, finishUpload(db, slot, user.id, where, extra));
    },
  );

  app.post('/conversations/:id/uploads', { schema: { params: idParams, body: conversationUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const place = conversationFor(db, request.params.id, user.id);
    if (!place.ok) return answer(request, reply, place);
    const target = { context: 'conversation' as const, projectId: place.value.projectId, spaceId: place.value.spaceId, conversationId: place.value.id, boardId: null };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body));
  });

  app.post('/boards/:id/uploads', { schema: { params: idParams, body: mediaUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const place = boardFor(db, request.params.id, user.id);
    if (!place.ok) return answer(request, reply, place);
    const target = { context: 'board' as const, projectId: place.value.projectId, spaceId: place.value.spaceId, conversationId: null, boardId: place.value.id };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body));
  });

  app.post('/personal/uploads', { schema: { body: personalUploadBody } }, async (request, reply) => {
    const user = currentUser(request);
    const target = { context: 'personal' as const, projectId: null, spaceId: null, conversationId: null, boardId: null };
    return answer(request, reply, prepareUpload(db, slot, user.id, target, request.body));
  });

  app.post(
    '/personal/files/:attachmentId/finish',
    { schema: { params: attachmentParams } },
    async (request, reply) => {
      const user = currentUser(request);
      const { attachmentId } = request.params;
      const where = { context: 'personal' as const, projectId: null, attachmentId: attachmentId.toLowerCase() };
      return answer(request, reply, finishUpload(db, slot, user.id, where, { folderId: null, modifiedMs: null }));
    },
  );

}
