/**
 * Guest links of a meeting and the joins made through them. A guest invited by email gets a link
 * of their own; a meeting has at most one live link anyone can use. A link works until it is
 * cancelled; each join through it is a participant of its own in the meeting's room, with an
 * identity `guest-<uuid>` that no member's identity can take (a user id is a UUID alone).
 */
import { randomBytes, randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { notFound, ok, type Result } from '../http/failure.js';
import type { MeetingRow } from './records.js';

export const LINK_NOT_VALID = 'This link is not valid any more.';

export interface GuestRow {
  id: string;
  meeting_id: string;
  token: string;
  /** Null for the link anyone can use. */
  email: string | null;
  invited_by: string;
  created_at: string;
  revoked_at: string | null;
}

export interface GuestLink {
  guest: GuestRow;
  meeting: MeetingRow;
}

/** What the meeting record lists for each live link. */
export interface GuestEntry {
  id: string;
  email: string | null;
  name: string | null;
  joined: boolean;
  open: boolean;
}

/** The web app's guest page for a link. */
export const guestPageAddress = (webOrigin: string, token: string): string => `${webOrigin}/meet/${token}`;

const newToken = (): string => randomBytes(24).toString('base64url');

/** A guest's identity in the room; the prefix keeps it apart from `<user id>~<device id>`. */
export const guestIdentity = (): string => `guest-${randomUUID()}`;

function insertGuest(db: Db, meetingId: string, email: string | null, invitedBy: string, fixed?: { id: string; token: string }): GuestRow {
  const row: GuestRow = {
    id: fixed?.id ?? randomUUID(),
    meeting_id: meetingId,
    token: fixed?.token ?? newToken(),
    email,
    invited_by: invitedBy,
    created_at: nowIso(),
    revoked_at: null,
  };
  db.prepare('INSERT OR IGNORE INTO meeting_guests (id, meeting_id, token, email, invited_by, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    row.id, row.meeting_id, row.token, row.email, row.invited_by, row.created_at,
  );
  return db.prepare('SELECT * FROM meeting_guests WHERE id = ?').get(row.id) as GuestRow;
}

function liveLink(db: Db, meetingId: string, email: string | null): GuestRow | undefined {
  const sql = email === null
    ? 'SELECT * FROM meeting_guests WHERE meeting_id = ? AND email IS NULL AND revoked_at IS NULL'
    : 'SELECT * FROM meeting_guests WHERE meeting_id = ? AND email = ? AND revoked_at IS NULL';
  return (email === null ? db.prepare(sql).get(meetingId) : db.prepare(sql).get(meetingId, email)) as GuestRow | undefined;
}

/** The live link of this email guest, made when there is none (an invite sent twice keeps one). */
export function guestForEmail(db: Db, meetingId: string, email: string, invitedBy: string): GuestRow {
  return liveLink(db, meetingId, email) ?? insertGuest(db, meetingId, email, invitedBy);
}

/** The meeting's live link anyone can use, made when there is none. */
export function openLink(db: Db, meetingId: string, invitedBy: string, fixed?: { id: string; token: string }): GuestRow {
  return liveLink(db, meetingId, null) ?? insertGuest(db, meetingId, null, invitedBy, fixed);
}

/** A link by its token; a cancelled one only when `allowRevoked` (a guest may still leave). */
export function linkByToken(db: Db, token: string, allowRevoked = false): Result<GuestLink> {
  const guest = db.prepare('SELECT * FROM meeting_guests WHERE token = ?').get(token) as GuestRow | undefined;
  if (!guest || (guest.revoked_at && !allowRevoked)) return notFound(LINK_NOT_VALID);
  const meeting = db.prepare('SELECT * FROM meetings WHERE id = ?').get(guest.meeting_id) as MeetingRow;
  const project = db.prepare('SELECT deleted_at FROM projects WHERE id = ?').get(meeting.project_id) as { deleted_at: string | null };
  return project.deleted_at ? notFound(LINK_NOT_VALID) : ok({ guest, meeting });
}

export function guestById(db: Db, meetingId: string, guestId: string): GuestRow | undefined {
  return db.prepare('SELECT * FROM meeting_guests WHERE id = ? AND meeting_id = ? AND revoked_at IS NULL').get(guestId, meetingId) as GuestRow | undefined;
}

/** The name the link was last joined with: what people called themselves through it. */
function lastName(db: Db, guestId: string): string | null {
  const row = db.prepare('SELECT name FROM meeting_guest_joins WHERE guest_id = ? ORDER BY joined_at DESC, rowid DESC LIMIT 1').get(guestId) as { name: string } | undefined;
  return row?.name ?? null;
}

export function guestEntries(db: Db, meetingId: string): GuestEntry[] {
  const rows = db.prepare('SELECT * FROM meeting_guests WHERE meeting_id = ? AND revoked_at IS NULL ORDER BY created_at, rowid').all(meetingId) as GuestRow[];
  return rows.map((g) => {
    const name = lastName(db, g.id);
    return { id: g.id, email: g.email, name, joined: name !== null, open: g.email === null };
  });
}

/** The view of an email guest's link names the person by the name they joined with, if they did. */
export const linkName = (db: Db, guest: GuestRow): string | null => (guest.email === null ? null : lastName(db, guest.id));

export function recordGuestJoin(db: Db, guest: GuestRow, identity: string, name: string): void {
  const now = nowIso();
  db.transaction(() => {
    db.prepare('INSERT INTO meeting_guest_joins (identity, guest_id, name, joined_at) VALUES (?, ?, ?, ?)').run(identity, guest.id, name, now);
    db.prepare('UPDATE meetings SET started_at = ? WHERE id = ? AND started_at IS NULL').run(now, guest.meeting_id);
  })();
}

/** Marks a join through this link as gone; false when the identity was never joined through it. */
export function recordGuestLeft(db: Db, guest: GuestRow, identity: string): boolean {
  const known = db.prepare('SELECT 1 FROM meeting_guest_joins WHERE identity = ? AND guest_id = ?').get(identity, guest.id) !== undefined;
  if (known) db.prepare('UPDATE meeting_guest_joins SET left_at = ? WHERE identity = ? AND left_at IS NULL').run(nowIso(), identity);
  return known;
}

/** Cancels a link; answers the identities still in the call through it, for the room to remove. */
export function revokeGuest(db: Db, guest: GuestRow): string[] {
  return db.transaction(() => {
    const now = nowIso();
    db.prepare('UPDATE meeting_guests SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL').run(now, guest.id);
    const present = db.prepare('SELECT identity FROM meeting_guest_joins WHERE guest_id = ? AND left_at IS NULL').all(guest.id) as { identity: string }[];
    db.prepare('UPDATE meeting_guest_joins SET left_at = ? WHERE guest_id = ? AND left_at IS NULL').run(now, guest.id);
    return present.map((p) => p.identity);
  })();
}

/** Every guest join still open when the meeting ends. */
export function recordGuestsEnded(db: Db, meetingId: string): void {
  db.prepare(
    'UPDATE meeting_guest_joins SET left_at = ? WHERE left_at IS NULL AND guest_id IN (SELECT id FROM meeting_guests WHERE meeting_id = ?)',
  ).run(nowIso(), meetingId);
}
