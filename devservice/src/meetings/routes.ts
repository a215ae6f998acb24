/**
 * Meeting requests: the record, joining (a LiveKit grant for `<user id>~<device id>` in the
 * meeting's room), this user's devices in the call, leaving, moving the call to a device, the
 * host's end and mute, invitations, guest links, who has not joined yet, and the calendar file.
 * Every request first checks that the caller may use the meeting.
 */
import type { FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { answer, badRequest, forbidden, notFound, ok, type Result } from '../http/failure.js';
import { idParams, uuid } from '../http/schemas.js';
import { typed } from '../http/typedRoutes.js';
import { currentUser } from '../identity/authenticate.js';
import { calendarFileName, meetingCalendar } from './calendar.js';
import { guestById, guestPageAddress, openLink, revokeGuest } from './guests.js';
import { invite, waitingList, type SendInvitation } from './invites.js';
import type { MediaServer } from './mediaServer.js';
import {
  identityOf, meetingAccess, meetingPath, meetingRecord, participantMetadata, recordConnect, recordEnded, recordLeft, requireHost, requireOpen,
  roomOf, userOfIdentity, type MeetingAccess,
} from './records.js';

const deviceBody = {
  type: 'object',
  required: ['device_id'],
  additionalProperties: false,
  properties: { device_id: uuid, companion: { type: 'boolean' } },
} as const;
/** A participant named by its identity in the room. */
export const identityBody = {
  type: 'object',
  required: ['identity'],
  additionalProperties: false,
  properties: { identity: { type: 'string', minLength: 3, maxLength: 200 } },
} as const;

const inviteBody = {
  type: 'object',
  additionalProperties: false,
  properties: {
    user_ids: { type: 'array', maxItems: 200, items: uuid },
    emails: { type: 'array', maxItems: 200, items: { type: 'string', maxLength: 320 } },
    email_reminder: { type: 'boolean' },
    open_link: { type: 'boolean' },
  },
} as const;
const guestParams = {
  type: 'object',
  required: ['id', 'guest'],
  properties: { id: idParams.properties.id, guest: idParams.properties.id },
} as const;

const done = (reply: FastifyReply) => reply.code(204).send();

export interface MeetingLinks {
  /** Origin of the web app's pages, for the addresses in mails and calendar files. */
  webOrigin: string;
  /** Delivers an invitation mail; false when it could not be sent. */
  sendInvitation: SendInvitation;
}

/** Answers an iCalendar file, named after the meeting, that leads to `address`. */
export function sendCalendar(request: FastifyRequest, reply: FastifyReply, meeting: MeetingAccess['meeting'], address: string): FastifyReply {
  const file = meetingCalendar(meeting, address);
  if (!file.ok) return answer(request, reply, file);
  return reply
    .type('text/calendar; charset=utf-8')
    .header('Content-Disposition', `attachment; filename*=UTF-8''${encodeURIComponent(calendarFileName(meeting.title))}`)
    .send(file.value);
}

export function registerMeetingRoutes(untyped: FastifyInstance, db: Db, media: MediaServer, links: MeetingLinks): void {
  const app = typed(untyped);
  const access = (request: FastifyRequest, id: string): Result<MeetingAccess> => meetingAccess(db, id, currentUser(request).id);
  const guestPage = (token: string) => guestPageAddress(links.webOrigin, token);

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

  app.get('/meetings/:id/waiting', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    // Every device that ever connected is recorded here, so the join history is never partial.
    return { waiting: waitingList(db, found.value.meeting.id), history_incomplete: false };
  });

  app.post('/meetings/:id/invites', { schema: { params: idParams, body: inviteBody } }, async (request, reply) => {
    const found = access(request, request.params.id);
    const open = found.ok ? requireOpen(found.value) : found;
    if (!open.ok) return answer(request, reply, open);
    if (!open.value.canSpeak) return answer(request, reply, forbidden('Only people who may speak in this meeting can invite others.'));
    const { meeting, project } = open.value;
    const body = request.body ?? {};
    const user = currentUser(request);
    if (body.open_link === true) {
      if (body.user_ids?.length || body.emails?.length) return answer(request, reply, badRequest('Ask for the open link on its own, without people to invite.'));
      return { open_url: guestPage(openLink(db, meeting.id, user.id).token) };
    }
    const pages = { meetingPage: `${links.webOrigin}${meetingPath(project, meeting)}`, guestPage: (g: { token: string }) => guestPage(g.token) };
    const made = invite(db, open.value, user.id, { userIds: body.user_ids ?? [], emails: body.emails ?? [], emailReminder: body.email_reminder === true }, pages, links.sendInvitation);
    return answer(request, reply, made);
  });

  // Cancelling a link: it stops working, and whoever is in the call through it is taken out.
  app.delete('/meetings/:id/guests/:guest', { schema: { params: guestParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    const guest = guestById(db, found.value.meeting.id, request.params.guest.toLowerCase());
    if (!guest) return answer(request, reply, notFound('That guest link is not available.'));
    if (!found.value.canEnd && guest.invited_by !== currentUser(request).id) {
      return answer(request, reply, forbidden('Only a host or the person who invited this guest can cancel the link.'));
    }
    for (const identity of revokeGuest(db, guest)) {
      const removed = await media.remove(roomOf(found.value.meeting), identity);
      if (!removed.ok) return answer(request, reply, removed);
    }
    return done(reply);
  });

  app.get('/meetings/:id/calendar', { schema: { params: idParams } }, async (request, reply) => {
    const found = access(request, request.params.id);
    if (!found.ok) return answer(request, reply, found);
    return sendCalendar(request, reply, found.value.meeting, `${links.webOrigin}${meetingPath(found.value.project, found.value.meeting)}`);
  });
}
