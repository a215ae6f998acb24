/**
 * Meeting requests: the record, joining (a LiveKit grant for `<user id>~<device id>` in the
 * meeting's room), this user's devices in the call, leaving, moving the call to a device, and the
 * host's end and mute. Every request first checks that the caller may use the meeting.
 */
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { answer, badRequest, ok, type Result } from '../http/failure.js';
import { idParams, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import type { MediaServer } from './mediaServer.js';
import {
  identityOf, meetingAccess, meetingRecord, participantMetadata, recordConnect, recordEnded, recordLeft, requireHost, requireOpen,
  roomOf, userOfIdentity, type MeetingAccess,
} from './records.js';

const deviceBody = {
  type: 'object',
  required: ['device_id'],
  additionalProperties: false,
  properties: { device_id: uuid, companion: { type: 'boolean' } },
} as const;
const identityBody = {
  type: 'object',
  required: ['identity'],
  additionalProperties: false,
  properties: { identity: { type: 'string', minLength: 3, maxLength: 200 } },
} as const;

const done = (reply: FastifyReply) => reply.code(204).send();

export function registerMeetingRoutes(untyped: FastifyInstance, db: Db, media: MediaServer): void {
  const app = typed(untyped);
  const access = (request: FastifyRequest, id: string): Result<MeetingAccess> => meetingAccess(db, id, currentUser(request).id);

  app.get('/meetings/:id', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    return answer(request, reply, found.ok ? ok(meetingRecord(db, found.value, currentUser(request).id)) : found);
  });

  app.get('/meetings/:id/devices', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    const members = await media.members(roomOf(found.value.meeting));
    if (!members.ok) return answer(request, reply, members);
    const mine = currentUser(request).id;
    return { devices: members.value.filter((m) => userOfIdentity(m.identity) === mine).map((m) => ({ identity: m.identity })) };
  });

  app.post('/meetings/:id/connect', { schema: { params: idParams, body: deviceBody } }, async (request, reply) => {
    const found = access(request, request.params.id);
    const open = found.ok ? requireOpen(found.value) : found;
    if (!open.ok) return answer(request, reply, open);
    const { meeting, canSpeak } = open.value;
    const user = currentUser(request);
    const room = roomOf(meeting);
    const ready = await media.ensureRoom(room);
    if (!ready.ok) return answer(request, reply, ready);
    const deviceId = request.body.device_id.toLowerCase();
    const identity = identityOf(user.id, deviceId);
    const token = await media.joinToken({ room, identity, name: user.name, metadata: participantMetadata(user), canPublish: canSpeak });
    recordConnect(db, meeting, user, deviceId, request.body.companion === true);
    return { url: media.url, token, can_speak: canSpeak, conversation_id: meeting.conversation_id, identity };
  });

  app.post('/meetings/:id/disconnect', { schema: { params: idParams, body: deviceBody } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    const identity = identityOf(currentUser(request).id, request.body.device_id.toLowerCase());
    recordLeft(db, found.value.meeting, currentUser(request).id, identity);
    const removed = await media.remove(roomOf(found.value.meeting), identity);
    return removed.ok ? done(reply) : answer(request, reply, removed);
  });

  app.post('/meetings/:id/leave', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    recordLeft(db, found.value.meeting, currentUser(request).id, null);
    return done(reply);
  });

  // The call moves to this device: the user's other devices leave the room.
  app.post('/meetings/:id/transfer', { schema: { params: idParams, body: deviceBody } }, async (request, reply) => {
    const found = access(request, request.params.id);
    const open = found.ok ? requireOpen(found.value) : found;
    if (!open.ok) return answer(request, reply, open);
    const user = currentUser(request);
    const keep = identityOf(user.id, request.body.device_id.toLowerCase());
    const room = roomOf(open.value.meeting);
    const members = await media.members(room);
    if (!members.ok) return answer(request, reply, members);
    if (!members.value.some((m) => m.identity === keep)) return answer(request, reply, badRequest('This device is not in the call yet. Join it first, then move the call here.'));
    for (const other of members.value.filter((m) => userOfIdentity(m.identity) === user.id && m.identity !== keep)) {
      const removed = await media.remove(room, other.identity);
      if (!removed.ok) return answer(request, reply, removed);
      recordLeft(db, open.value.meeting, user.id, other.identity);
    }
    return done(reply);
  });

  app.post('/meetings/:id/end', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    const host = found.ok ? requireHost(found.value, 'end it for everyone') : found;
    if (!host.ok) return answer(request, reply, host);
    const ended = await media.endRoom(roomOf(host.value.meeting));
    if (!ended.ok) return answer(request, reply, ended);
    recordEnded(db, host.value.meeting);
    return done(reply);
  });

  app.post('/meetings/:id/mute', { schema: { params: idParams, body: identityBody } }, async (request, reply) => {
    const found = access(request, request.params.id);
    const host = found.ok ? requireHost(found.value, "turn off someone's microphone") : found;
    if (!host.ok) return answer(request, reply, host);
    const muted = await media.muteMicrophone(roomOf(host.value.meeting), request.body.identity);
    return muted.ok ? done(reply) : answer(request, reply, muted);
  });
}
