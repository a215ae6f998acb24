/**
 * The meeting page's decisions that depend only on the record and the clock: when the meeting
 * opens, what the join button and the status line say, when the page joins by itself, and the
 * calendar entry's file name and link.
 */
import type { MeetingRecord } from '../service/meetingCalls';

/** A scheduled meeting opens a minute before its start. */
const OPENS_EARLY_MS = 60_000;

/** Epoch milliseconds from which the meeting may be joined (0: now). */
export function openingTime(meeting: MeetingRecord['meeting']): number {
  if (!meeting.scheduled_for || meeting.started_at) return 0;
  const start = Date.parse(meeting.scheduled_for);
  return Number.isFinite(start) ? start - OPENS_EARLY_MS : 0;
}

const sameDay = (a: Date, b: Date) => a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

/** "at 14:05" today; "Tue 15 Dec 14:05" on another day. Local time. */
export function whenText(at: Date, now: Date): string {
  const time = at.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
  if (sameDay(at, now)) return `at ${time}`;
  const day = at.toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short' });
  return `${day} ${time}`;
}

export interface JoinButton {
  label: string;
  disabled: boolean;
  /** A sentence under the button while it cannot be pressed yet. */
  hint: string | null;
}

export function joinButton(opensAt: number, now: number, rejoin: boolean): JoinButton {
  if (opensAt > now) {
    return { label: `Opens ${whenText(new Date(opensAt), new Date(now))}`, disabled: true, hint: 'A scheduled meeting opens a minute before it starts.' };
  }
  return { label: rejoin ? 'Rejoin' : 'Join the meeting', disabled: false, hint: null };
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The lobby's line under the title. */
export function statusLine(meeting: MeetingRecord['meeting'], now: number): string {
  const by = meeting.creator_name || 'someone';
  if (meeting.ended_at) {
    if (!meeting.started_at || meeting.attendees === 0) return 'This meeting ended before anyone joined.';
    const minutes = Math.max(1, Math.round((Date.parse(meeting.ended_at) - Date.parse(meeting.started_at)) / 60_000));
    return `Ended after ${plural(minutes, 'minute', 'minutes')}. ${plural(meeting.attendees, 'person', 'people')} came.`;
  }
  if (meeting.started_at) return `Live now. Started by ${by}.`;
  if (meeting.scheduled_for) {
    const at = new Date(meeting.scheduled_for);
    const when = whenText(at, new Date(now));
    return `Scheduled for ${when.startsWith('at ') ? when.slice(3) : when} by ${by}.`;
  }
  return `Set up by ${by}.`;
}

export interface AutoJoinFacts {
  record: MeetingRecord;
  now: number;
  /** A call window or a browser call pop-up: the recording notice was seen where the call began. */
  callWindow: boolean;
}

/** Whether `join=1` may join by itself now. */
export function mayJoinByItself({ record, now, callWindow }: AutoJoinFacts): boolean {
  const recorded = record.recording.state !== 'idle' || record.recording.scheduled;
  return record.on && record.can_speak && !record.meeting.ended_at && openingTime(record.meeting) <= now && (!recorded || callWindow);
}

/** The camera of a join the page starts by itself. */
export function autoJoinCamera(record: MeetingRecord, query: URLSearchParams, callWindow: boolean): boolean {
  if (query.get('audio') === '1') return false;
  if (callWindow) return query.get('cam') === '1';
  return record.meeting.called_from !== null && !record.meeting.voice;
}

/** True when another device of this user is in the call (an identity not ending in this device). */
export function inCallElsewhere(identities: readonly string[], deviceId: string): boolean {
  return identities.some((identity) => !identity.endsWith(`~${deviceId}`));
}

/** "End the meeting" is not offered for a conversation's call between at most two people. */
export function offerEndForEveryone(record: MeetingRecord, distinctUsersInCall: number): boolean {
  if (!record.can_end || record.meeting.ended_at) return false;
  return record.meeting.called_from === null || distinctUsersInCall > 2;
}

/** "Add to calendar" while a scheduled meeting has not started, up to an hour after its start. */
export function offerCalendar(meeting: Pick<MeetingRecord['meeting'], 'scheduled_for' | 'started_at' | 'ended_at'>, now: number): boolean {
  if (!meeting.scheduled_for || meeting.started_at || meeting.ended_at) return false;
  const start = Date.parse(meeting.scheduled_for);
  return Number.isFinite(start) && now - start < 3_600_000;
}

/** The iCalendar file's name: the title's letters, digits, spaces, "_" and "-", else "meeting". */
export function calendarFileName(title: string): string {
  const kept = title.replace(/[^\p{L}\p{N} _-]/gu, '').trim();
  return `${kept || 'meeting'}.ics`;
}

const calendarStamp = (ms: number) => new Date(ms).toISOString().replace(/[-:]/g, '').replace(/\.\d{3}/, '');

/** Google Calendar's event template: the title, a one-hour slot from the start, the address. */
export function googleCalendarLink(title: string, startIso: string, meetingUrl: string): string {
  const start = Date.parse(startIso);
  const query = new URLSearchParams({
    action: 'TEMPLATE',
    text: title,
    dates: `${calendarStamp(start)}/${calendarStamp(start + 3_600_000)}`,
    details: `Join the meeting: ${meetingUrl}`,
  });
  return `https://calendar.google.com/calendar/render?${query}`;
}

/** "Asked: " and who: invitees by name, guests by e-mail, an open link as such. */
export function askedLine(record: MeetingRecord): string | null {
  const names = [
    ...record.invitees.map((i) => i.name),
    ...record.guests.map((g) => (g.open ? 'a link anyone can use' : g.email ?? g.name ?? 'a guest')),
  ];
  return names.length ? `Asked: ${names.join(', ')}` : null;
}
