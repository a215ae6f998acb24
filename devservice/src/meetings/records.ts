/**
 * Meeting records and who may use them. A meeting belongs to a workspace: its members with the
 * main area, and the people invited to it, may open and join it; everyone else learns nothing
 * (404, as for a meeting that does not exist). Hosts (its creator, the workspace's owners and
 * admins) may end it and turn off others' microphones.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { conflict, forbidden, notFound, ok, type Result } from '../http/failure.js';
import type { UserRow } from '../identity/users.js';
import { membershipIn, type ProjectRow } from '../workspaces/access.js';
import { isUuid } from '../workspaces/refs.js';
import { guestEntries, recordGuestsEnded } from './guests.js';

export const MEETING_NOT_FOUND = 'That meeting is not available.';

export interface MeetingRow {
  id: string;
  project_id: string;
  title: string;
  voice: number;
  called_from: string | null;
  conversation_id: string | null;
  agenda: string;
  transcript: number;
  created_by: string;
  scheduled_for: string | null;
  started_at: string | null;
  ended_at: string | null;
  created_at: string;
}

export interface MeetingAccess {
  meeting: MeetingRow;
  project: ProjectRow;
  canSpeak: boolean;
  canEnd: boolean;
}

export interface NewMeeting {
  /** A fixed id (the seed's); a fresh one when absent. */
  id?: string;
  projectId: string;
  title: string;
  createdBy: string;
  voice?: boolean;
  calledFrom?: string | null;
  conversationId?: string | null;
  agenda?: string;
  transcript?: boolean;
  scheduledFor?: string | null;
  invitees?: string[];
}

/** Creates a meeting with its invitations; a meeting that already has the id stays as it is. */
export function createMeeting(db: Db, m: NewMeeting): string {
  const id = m.id ?? randomUUID();
  const now = nowIso();
  db.transaction(() => {
    db.prepare(
      `INSERT OR IGNORE INTO meetings (id, project_id, title, voice, called_from, conversation_id, agenda, transcript, created_by, scheduled_for, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(id, m.projectId, m.title, m.voice ? 1 : 0, m.calledFrom ?? null, m.conversationId ?? null, m.agenda ?? '', m.transcript ? 1 : 0, m.createdBy, m.scheduledFor ?? null, now);
    const invite = db.prepare('INSERT OR IGNORE INTO meeting_invitees (meeting_id, user_id, invited_at) VALUES (?, ?, ?)');
    for (const userId of m.invitees ?? []) invite.run(id, userId, now);
  })();
  return id;
}

/** The media room of a meeting. */
export const roomOf = (meeting: MeetingRow): string => `meeting-${meeting.id}`;

/** A member's LiveKit identity on one device. */
export const identityOf = (userId: string, deviceId: string): string => `${userId}~${deviceId}`;

/** The user part of an identity: the text before the first `~`. */
export const userOfIdentity = (identity: string): string => identity.split('~', 1)[0] ?? '';

export function meetingAccess(db: Db, meetingId: string, userId: string): Result<MeetingAccess> {
  if (!isUuid(meetingId)) return notFound(MEETING_NOT_FOUND);
  const meeting = db.prepare('SELECT * FROM meetings WHERE id = ?').get(meetingId.toLowerCase()) as MeetingRow | undefined;
  if (!meeting) return notFound(MEETING_NOT_FOUND);
  const project = db.prepare('SELECT * FROM projects WHERE id = ?').get(meeting.project_id) as ProjectRow | undefined;
  if (!project || project.deleted_at) return notFound(MEETING_NOT_FOUND);
  const membership = membershipIn(db, project, userId);
  const invited = db.prepare('SELECT 1 FROM meeting_invitees WHERE meeting_id = ? AND user_id = ?').get(meeting.id, userId) !== undefined;
  if (!membership?.mainAccess && !invited) return notFound(MEETING_NOT_FOUND);
  const host = meeting.created_by === userId || membership?.role === 'owner' || membership?.role === 'admin';
  return ok({ meeting, project, canSpeak: true, canEnd: host });
}

export function requireHost(access: MeetingAccess, action: string): Result<MeetingAccess> {
  return access.canEnd ? ok(access) : forbidden(`Only a host of this meeting can ${action}.`);
}

export function requireOpen(access: MeetingAccess): Result<MeetingAccess> {
  return access.meeting.ended_at ? conflict('This meeting has ended.') : ok(access);
}

/** The devservice has no meeting recording of its own: clients offer recording on the device. */
export const idleRecording = () => ({ state: 'idle', scheduled: false, can_manage: false, available: false, problem: null, segments: [] });

/** Where a member opens the meeting in the web app. */
export const meetingPath = (project: ProjectRow, meeting: MeetingRow): string => `/p/${project.short_id}/meetings/${meeting.id}`;

/** The record the meeting page shows. */
export function meetingRecord(db: Db, access: MeetingAccess, userId: string) {
  const { meeting, project } = access;
  const creator = db.prepare('SELECT name FROM users WHERE id = ?').get(meeting.created_by) as { name: string } | undefined;
  const attendees = db.prepare('SELECT COUNT(DISTINCT user_id) AS n FROM meeting_devices WHERE meeting_id = ?').get(meeting.id) as { n: number };
  const invitees = db
    .prepare('SELECT u.id AS user_id, u.name FROM meeting_invitees i JOIN users u ON u.id = i.user_id WHERE i.meeting_id = ? ORDER BY i.invited_at, u.name')
    .all(meeting.id) as { user_id: string; name: string }[];
  const inChat = meeting.conversation_id !== null &&
    db.prepare('SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?').get(meeting.conversation_id, userId) !== undefined;
  return {
    meeting: {
      id: meeting.id,
      title: meeting.title,
      voice: meeting.voice === 1,
      called_from: meeting.called_from,
      scheduled_for: meeting.scheduled_for,
      started_at: meeting.started_at,
      ended_at: meeting.ended_at,
      transcript: meeting.transcript === 1,
      note_agent_name: null,
      agenda: meeting.agenda,
      creator_name: creator?.name ?? '',
      attendees: attendees.n,
      conversation_id: meeting.conversation_id,
    },
    project: { short_id: project.short_id },
    on: true,
    can_speak: access.canSpeak,
    can_end: access.canEnd,
    in_chat: inChat,
    invitees,
    guests: guestEntries(db, meeting.id),
    limit: 100,
    recording: idleRecording(),
  };
}

/** Participant metadata: JSON with the avatar address, when the user has one. */
export function participantMetadata(user: UserRow): string {
  return JSON.stringify(user.avatar_url ? { avatar: user.avatar_url } : {});
}

export function recordConnect(db: Db, meeting: MeetingRow, user: UserRow, deviceId: string, companion: boolean): void {
  const now = nowIso();
  db.transaction(() => {
    db.prepare(
      `INSERT INTO meeting_devices (meeting_id, identity, user_id, device_id, companion, connected_at) VALUES (?, ?, ?, ?, ?, ?)
       ON CONFLICT (meeting_id, identity) DO UPDATE SET companion = excluded.companion, connected_at = excluded.connected_at, left_at = NULL`,
    ).run(meeting.id, identityOf(user.id, deviceId), user.id, deviceId, companion ? 1 : 0, now);
    db.prepare('UPDATE meetings SET started_at = ? WHERE id = ? AND started_at IS NULL').run(now, meeting.id);
  })();
}

/** Marks devices as gone: one identity, or every device of the user when `identity` is null. */
export function recordLeft(db: Db, meeting: MeetingRow, userId: string, identity: string | null): void {
  if (identity === null) {
    db.prepare('UPDATE meeting_devices SET left_at = ? WHERE meeting_id = ? AND user_id = ? AND left_at IS NULL').run(nowIso(), meeting.id, userId);
  } else {
    db.prepare('UPDATE meeting_devices SET left_at = ? WHERE meeting_id = ? AND identity = ? AND left_at IS NULL').run(nowIso(), meeting.id, identity);
  }
}

export function recordEnded(db: Db, meeting: MeetingRow): void {
  const now = nowIso();
  db.transaction(() => {
    db.prepare('UPDATE meetings SET ended_at = ? WHERE id = ? AND ended_at IS NULL').run(now, meeting.id);
    db.prepare('UPDATE meeting_devices SET left_at = ? WHERE meeting_id = ? AND left_at IS NULL').run(now, meeting.id);
    recordGuestsEnded(db, meeting.id);
  })();
}
