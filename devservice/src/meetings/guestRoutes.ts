/**
 * `/guest/<token>`: a meeting seen and joined through a guest link, without signing in. Only a
 * link that was not cancelled opens anything; a guest joins under a name of their own and gets an
 * identity of their own in the meeting's room. `/guest/<token>/member` (signed in) tells a member
 * of the meeting where its page is instead.
 */
import type { FastifyInstance } from 'fastify';
import type { Db } from '../db/database.js';
import { answer, badRequest, conflict, notFound } from '../http/failure.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { guestIdentity, guestPageAddress, linkByToken, linkName, recordGuestJoin, recordGuestLeft } from './guests.js';
import type { MediaServer } from './mediaServer.js';
import { idleRecording, meetingAccess, meetingPath, roomOf } from './records.js';
import { identityBody, sendCalendar } from './routes.js';

export const GUEST_NAME_LIMIT = 40;

const tokenParams = { type: 'object', required: ['token'], properties: { token: { type: 'string', minLength: 1, maxLength: 200 } } } as const;
const joinBody = {
  type: 'object',
  required: ['name'],
  additionalProperties: false,
  properties: { name: { type: 'string', maxLength: 400 } },
} as const;

/** The routes a guest uses, outside the sign-in check. */
export function registerGuestRoutes(untyped: FastifyInstance, db: Db, media: MediaServer, webOrigin: string): void {
  const app = typed(untyped);

  app.get('/guest/:token', { schema: { params: tokenParams } }, async (request, reply) => {
    const link = linkByToken(db, request.params.token);
    if (!link.ok) return answer(request, reply, link);
    const { guest, meeting } = link.value;
    const host = db.prepare('SELECT name FROM users WHERE id = ?').get(meeting.created_by) as { name: string };
    return {
      title: meeting.title,
      host: host.name,
      started: meeting.started_at,
      ended: meeting.ended_at,
      scheduled_for: meeting.scheduled_for,
      on: true,
      transcript: meeting.transcript === 1,
      recording: idleRecording(),
      agenda: meeting.agenda,
      open: guest.email === null,
      name: linkName(db, guest),
    };
  });

  app.post('/guest/:token/join', { schema: { params: tokenParams, body: joinBody } }, async (request, reply) => {
    const link = linkByToken(db, request.params.token);
    if (!link.ok) return answer(request, reply, link);
    const { guest, meeting } = link.value;
    if (meeting.ended_at) return answer(request, reply, conflict('This meeting has ended.'));
    const name = request.body.name.trim();
    if (!name) return answer(request, reply, badRequest('Type your name to join, so people know who you are.'));
    if ([...name].length > GUEST_NAME_LIMIT) return answer(request, reply, badRequest(`A name can be at most ${GUEST_NAME_LIMIT} characters.`));
    const room = roomOf(meeting);
    const ready = await media.ensureRoom(room);
    if (!ready.ok) return answer(request, reply, ready);
    const identity = guestIdentity();
    const token = await media.joinToken({ room, identity, name, metadata: '{}', canPublish: true });
    recordGuestJoin(db, guest, identity, name);
    return { identity, url: media.url, token };
  });

  // A guest leaving is told once; a link cancelled meanwhile still lets its guest leave.
  app.post('/guest/:token/leave', { schema: { params: tokenParams, body: identityBody } }, async (request, reply) => {
    const link = linkByToken(db, request.params.token, true);
    if (!link.ok) return answer(request, reply, link);
    if (!recordGuestLeft(db, link.value.guest, request.body.identity)) {
      return answer(request, reply, notFound('Nobody joined through this link with that identity.'));
    }
    const removed = await media.remove(roomOf(link.value.meeting), request.body.identity);
    return removed.ok ? reply.code(204).send() : answer(request, reply, removed);
  });

  app.get('/guest/:token/calendar', { schema: { params: tokenParams } }, async (request, reply) => {
    const link = linkByToken(db, request.params.token);
    if (!link.ok) return answer(request, reply, link);
    return sendCalendar(request, reply, link.value.meeting, guestPageAddress(webOrigin, request.params.token));
  });
}

/** Behind the sign-in check: a member of the meeting opens its page rather than the guest one. */
export function registerGuestMemberRoute(untyped: FastifyInstance, db: Db): void {
  typed(untyped).get('/guest/:token/member', { schema: { params: tokenParams } }, async (request, reply) => {
    const link = linkByToken(db, request.params.token);
    if (!link.ok) return answer(request, reply, link);
    const access = meetingAccess(db, link.value.meeting.id, currentUser(request).id);
    return access.ok ? { member: true, path: meetingPath(access.value.project, access.value.meeting) } : { member: false, path: null };
  });
}
