/**
 * Inviting people to a meeting: workspace members by id (they may then open and join it), and
 * guests outside the service by email, each with a link of their own. Who was invited and has not
 * joined yet is the waiting list.
 */
import { nowIso, type Db } from '../db/database.js';
import { badRequest, ok, type Result } from '../http/failure.js';
import { guestForEmail, type GuestRow } from './guests.js';
import type { MeetingAccess, MeetingRow } from './records.js';

/** People and guests together, per request. */
export const INVITE_LIMIT = 30;
const REMINDER_LEAD_MS = 10 * 60 * 1000;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export interface InviteRequest {
  userIds: string[];
  emails: string[];
  emailReminder: boolean;
}

/** One invitation mail: a person's meeting page, or a guest's own link. */
export interface InvitationMail {
  to: string;
  link: string;
}

/** Delivers a mail; false when it could not be sent. */
export type SendInvitation = (mail: InvitationMail) => boolean;

export interface InviteOutcome {
  emailed: number;
  email_queued: number;
  email_failed: number;
  reminders_queued: number;
  reminders_failed: number;
  guests: { id: string; email: string }[];
}

export interface InviteLinks {
  meetingPage: string;
  guestPage(guest: GuestRow): string;
}

function checkRequest(db: Db, access: MeetingAccess, request: InviteRequest): Result<{ userIds: string[]; emails: string[] }> {
  const userIds = [...new Set(request.userIds.map((id) => id.toLowerCase()))];
  const emails = [...new Set(request.emails.map((e) => e.trim().toLowerCase()))];
  if (userIds.length + emails.length === 0) return badRequest('Choose someone to invite.');
  if (userIds.length + emails.length > INVITE_LIMIT) return badRequest(`Choose up to ${INVITE_LIMIT} people and guests.`);
  const wrong = emails.find((e) => e.length > 254 || !EMAIL.test(e));
  if (wrong !== undefined) return badRequest(`This is not an email address: ${wrong}.`);
  const member = db.prepare('SELECT 1 FROM project_members WHERE project_id = ? AND user_id = ?');
  if (userIds.some((id) => member.get(access.project.id, id) === undefined)) {
    return badRequest('Only people of this workspace can be invited by name; invite others by email.');
  }
  return ok({ userIds, emails });
}

/** A reminder ten minutes ahead only makes sense for a meeting scheduled further out than that. */
const remindable = (meeting: MeetingRow, now: number): boolean =>
  meeting.scheduled_for !== null && Date.parse(meeting.scheduled_for) - now > REMINDER_LEAD_MS;

export function invite(db: Db, access: MeetingAccess, inviterId: string, request: InviteRequest, links: InviteLinks, send: SendInvitation): Result<InviteOutcome> {
  const checked = checkRequest(db, access, request);
  if (!checked.ok) return checked;
  const { meeting } = access;
  const made = db.transaction(() => {
    const now = nowIso();
    const add = db.prepare('INSERT OR IGNORE INTO meeting_invitees (meeting_id, user_id, invited_at) VALUES (?, ?, ?)');
    for (const id of checked.value.userIds) add.run(meeting.id, id, now);
    return checked.value.emails.map((email) => guestForEmail(db, meeting.id, email, inviterId));
  })();

  const emailOf = db.prepare('SELECT email FROM users WHERE id = ?');
  const mails: InvitationMail[] = [
    ...checked.value.userIds.map((id) => ({ to: (emailOf.get(id) as { email: string }).email, link: links.meetingPage })),
    ...made.map((guest) => ({ to: guest.email!, link: links.guestPage(guest) })),
  ];
  const sent = mails.filter((mail) => send(mail)).length;
  // The devservice keeps no schedule of its own to send reminders from: asked for one, it says
  // so rather than promise a mail that never comes.
  const reminders = request.emailReminder && remindable(meeting, Date.now()) ? mails.length : 0;
  return ok({
    emailed: sent,
    email_queued: 0,
    email_failed: mails.length - sent,
    reminders_queued: 0,
    reminders_failed: reminders,
    guests: made.map((g) => ({ id: g.id, email: g.email! })),
  });
}

export interface WaitingEntry {
  kind: 'person' | 'guest';
  id: string;
  name: string;
}

/** Invited people and email guests who have not joined the call on any device yet. */
export function waitingList(db: Db, meetingId: string): WaitingEntry[] {
  const people = db
    .prepare(
      `SELECT u.id, u.name FROM meeting_invitees i JOIN users u ON u.id = i.user_id
       WHERE i.meeting_id = ? AND NOT EXISTS (SELECT 1 FROM meeting_devices d WHERE d.meeting_id = i.meeting_id AND d.user_id = i.user_id)
       ORDER BY i.invited_at, u.name`,
    )
    .all(meetingId) as { id: string; name: string }[];
  const guests = db
    .prepare(
      `SELECT g.id, g.email FROM meeting_guests g
       WHERE g.meeting_id = ? AND g.email IS NOT NULL AND g.revoked_at IS NULL
         AND NOT EXISTS (SELECT 1 FROM meeting_guest_joins j WHERE j.guest_id = g.id)
       ORDER BY g.created_at, g.rowid`,
    )
    .all(meetingId) as { id: string; email: string }[];
  return [
    ...people.map((p) => ({ kind: 'person' as const, id: p.id, name: p.name })),
    ...guests.map((g) => ({ kind: 'guest' as const, id: g.id, name: g.email })),
  ];
}
