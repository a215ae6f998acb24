/**
 * The meeting requests of the meeting page and the guest page, and readers that turn their
 * answers into records the pages can rely on (missing or wrong-typed fields get safe defaults).
 */
import { serviceFetch, serviceGet, serviceRequest } from './client';
import { segment } from './ids';
import { ServiceError } from './serviceError';

export interface MeetingGuest {
  id: string;
  email: string | null;
  name: string | null;
  joined: boolean;
  open: boolean;
}

export interface MeetingRecord {
  meeting: {
    id: string;
    title: string;
    voice: boolean;
    called_from: string | null;
    scheduled_for: string | null;
    started_at: string | null;
    ended_at: string | null;
    note_agent_name: string | null;
    agenda: string;
    creator_name: string;
    attendees: number;
    conversation_id: string | null;
  };
  project: { short_id: string };
  on: boolean;
  can_speak: boolean;
  can_end: boolean;
  in_chat: boolean;
  invitees: { user_id: string; name: string }[];
  guests: MeetingGuest[];
  limit: number | null;
  recording: { state: string; scheduled: boolean };
}

export interface ConnectGrant {
  url: string;
  token: string;
  can_speak: boolean;
  conversation_id: string | null;
  identity: string;
}

type Fields = Record<string, unknown>;
const fields = (value: unknown): Fields => (value && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : {});
const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const list = (value: unknown): Fields[] => (Array.isArray(value) ? value.map(fields) : []);

export function readMeetingRecord(body: unknown): MeetingRecord {
  const all = fields(body);
  const m = fields(all.meeting);
  const recording = fields(all.recording);
  const id = text(m.id);
  if (!id) throw new ServiceError(0, 'error', 'The meeting could not be read. Try again in a moment.');
  return {
    meeting: {
      id,
      title: text(m.title) ?? 'Meeting',
      voice: m.voice === true,
      called_from: text(m.called_from),
      scheduled_for: text(m.scheduled_for),
      started_at: text(m.started_at),
      ended_at: text(m.ended_at),
      note_agent_name: text(m.note_agent_name),
      agenda: text(m.agenda) ?? '',
      creator_name: text(m.creator_name) ?? '',
      attendees: typeof m.attendees === 'number' ? m.attendees : 0,
      conversation_id: text(m.conversation_id),
    },
    project: { short_id: text(fields(all.project).short_id) ?? '' },
    on: all.on === true,
    can_speak: all.can_speak === true,
    can_end: all.can_end === true,
    in_chat: all.in_chat === true,
    invitees: list(all.invitees).flatMap((i) => (text(i.user_id) ? [{ user_id: String(i.user_id), name: text(i.name) ?? '' }] : [])),
    guests: list(all.guests).flatMap((g) =>
      text(g.id) ? [{ id: String(g.id), email: text(g.email), name: text(g.name), joined: g.joined === true, open: g.open === true }] : [],
    ),
    limit: typeof all.limit === 'number' ? all.limit : null,
    recording: { state: text(recording.state) ?? 'idle', scheduled: recording.scheduled === true },
  };
}

function readGrant(body: unknown): ConnectGrant {
  const g = fields(body);
  const url = text(g.url);
  const token = text(g.token);
  if (!url || !token) throw new ServiceError(0, 'error', 'Could not join. Try again.');
  return { url, token, can_speak: g.can_speak === true, conversation_id: text(g.conversation_id), identity: text(g.identity) ?? '' };
}

const base = (id: string) => `/meetings/${segment(id)}`;
const post = <T>(path: string, body?: unknown) =>
  serviceRequest<T>(path, { method: 'POST', body: body === undefined ? null : JSON.stringify(body) });

export const getMeeting = async (id: string, signal?: AbortSignal) => readMeetingRecord(await serviceGet(base(id), { signal: signal ?? null }));

/** The identities of this user's devices now in the call. */
export async function myDevicesInCall(id: string): Promise<string[]> {
  const body = fields(await serviceGet(`${base(id)}/devices`));
  return list(body.devices).flatMap((d) => (text(d.identity) ? [String(d.identity)] : []));
}

export const connectMeeting = async (id: string, deviceId: string, companion: boolean) =>
  readGrant(await post(`${base(id)}/connect`, { device_id: deviceId, companion }));

export const transferMeeting = (id: string, deviceId: string) => post<void>(`${base(id)}/transfer`, { device_id: deviceId });
export const endMeeting = (id: string) => post<void>(`${base(id)}/end`);
export const muteParticipant = (id: string, identity: string) => post<void>(`${base(id)}/mute`, { identity });

export interface WaitingList {
  waiting: { kind: string; id: string; name: string }[];
  historyIncomplete: boolean;
}

export async function getWaiting(id: string): Promise<WaitingList> {
  const body = fields(await serviceGet(`${base(id)}/waiting`));
  return {
    waiting: list(body.waiting).flatMap((w) => (text(w.id) ? [{ kind: text(w.kind) ?? 'person', id: String(w.id), name: text(w.name) ?? '' }] : [])),
    historyIncomplete: body.history_incomplete === true,
  };
}

export interface InviteAnswer {
  emailed: number;
  emailQueued: number;
  remindersQueued: number;
  remindersFailed: number;
  emailFailed: number;
  guests: { id: string; email: string }[];
}

const count = (value: unknown) => (typeof value === 'number' && value > 0 ? Math.floor(value) : 0);

export async function sendInvites(id: string, userIds: string[], emails: string[], emailReminder: boolean): Promise<InviteAnswer> {
  const body = fields(await post(`${base(id)}/invites`, { user_ids: userIds, emails, email_reminder: emailReminder }));
  return {
    emailed: count(body.emailed),
    emailQueued: count(body.email_queued),
    remindersQueued: count(body.reminders_queued),
    remindersFailed: count(body.reminders_failed),
    emailFailed: count(body.email_failed),
    guests: list(body.guests).flatMap((g) => (text(g.id) && text(g.email) ? [{ id: String(g.id), email: String(g.email) }] : [])),
  };
}

export async function openLink(id: string): Promise<string> {
  const url = text(fields(await post(`${base(id)}/invites`, { open_link: true })).open_url);
  if (!url) throw new ServiceError(0, 'error', 'That did not work. Try again.');
  return url;
}

export const cancelGuest = (id: string, guestId: string) =>
  serviceRequest<void>(`${base(id)}/guests/${segment(guestId)}`, { method: 'DELETE' });

/** The iCalendar file of a meeting (`/meetings/<id>/calendar`) or of a guest link. */
export async function calendarFile(path: string): Promise<Blob> {
  const response = await serviceFetch(path);
  if (!response.ok) throw new ServiceError(response.status, 'error', 'The calendar file could not be made. Try again.');
  return response.blob();
}

export const meetingCalendarPath = (id: string) => `${base(id)}/calendar`;

/** A meeting as a guest link shows it (`GET /guest/<token>`). */
export interface GuestView {
  title: string;
  host: string;
  started: string | null;
  ended: string | null;
  scheduledFor: string | null;
  on: boolean;
  recording: boolean;
  agenda: string;
  /** A link anyone can use, rather than one made for a named person. */
  open: boolean;
  name: string | null;
}

const guestBase = (token: string) => `/guest/${segment(token)}`;

export async function getGuestView(token: string, signal?: AbortSignal): Promise<GuestView> {
  const g = fields(await serviceGet(guestBase(token), { signal: signal ?? null }));
  const recording = fields(g.recording);
  return {
    title: text(g.title) ?? 'Meeting',
    host: text(g.host) ?? '',
    started: text(g.started),
    ended: text(g.ended),
    scheduledFor: text(g.scheduled_for),
    on: g.on === true,
    recording: (text(recording.state) ?? 'idle') !== 'idle',
    agenda: text(g.agenda) ?? '',
    open: g.open === true,
    name: text(g.name),
  };
}

/** The member's own meeting page when the signed-in account is in the meeting, else null. */
export async function guestLinkMemberPath(token: string): Promise<string | null> {
  const body = fields(await serviceGet(`${guestBase(token)}/member`));
  const path = text(body.path);
  return body.member === true && path?.startsWith('/') ? path : null;
}

export async function joinAsGuest(token: string, name: string): Promise<{ identity: string; url: string; token: string }> {
  const body = fields(await post(`${guestBase(token)}/join`, { name }));
  const identity = text(body.identity);
  const url = text(body.url);
  const roomToken = text(body.token);
  if (!identity || !url || !roomToken) throw new ServiceError(0, 'error', 'Could not join. Try again.');
  return { identity, url, token: roomToken };
}

export const leaveAsGuest = (token: string, identity: string) => post<void>(`${guestBase(token)}/leave`, { identity });
export const guestCalendarPath = (token: string) => `${guestBase(token)}/calendar`;
