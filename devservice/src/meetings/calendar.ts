/**
 * A meeting as an iCalendar file (RFC 5545): one event, an hour from its scheduled start, whose
 * description and URL lead to where the reader joins (the meeting page, or a guest's own link).
 */
import { conflict, ok, type Result } from '../http/failure.js';
import type { MeetingRow } from './records.js';

const HOUR_MS = 60 * 60 * 1000;

/** `20261215T140000Z` */
const utcStamp = (ms: number): string => new Date(ms).toISOString().replace(/[-:]/g, '').replace(/\.\d{3}/, '');

/** Text values escape their separators; a line break becomes the two characters `\n`. */
const text = (value: string): string => value.replace(/[\\;,]/g, (c) => `\\${c}`).replace(/\r\n|\r|\n/g, '\\n');

/** Lines longer than 75 octets continue on the next line after a space, never inside a character. */
function fold(line: string): string {
  const parts: string[] = [];
  let current = '';
  let octets = 0;
  for (const char of line) {
    const size = Buffer.byteLength(char);
    const limit = parts.length === 0 ? 75 : 74;
    if (octets + size > limit) {
      parts.push(current);
      current = '';
      octets = 0;
    }
    current += char;
    octets += size;
  }
  parts.push(current);
  return parts.join('\r\n ');
}

/** The file's name: the title with only letters, digits, spaces, `_` and `-`, else "meeting". */
export function calendarFileName(title: string): string {
  const kept = title.replace(/[^\p{L}\p{N} _-]/gu, '').trim();
  return `${kept || 'meeting'}.ics`;
}

export function meetingCalendar(meeting: MeetingRow, joinAddress: string, now = Date.now()): Result<string> {
  if (!meeting.scheduled_for) return conflict('This meeting has no scheduled time to put in a calendar.');
  const start = Date.parse(meeting.scheduled_for);
  const lines = [
    'BEGIN:VCALENDAR',
    'VERSION:2.0',
    'PRODID:-//Moxlin//Meetings//EN',
    'CALSCALE:GREGORIAN',
    'METHOD:PUBLISH',
    'BEGIN:VEVENT',
    `UID:${meeting.id}@moxlin`,
    `DTSTAMP:${utcStamp(now)}`,
    `DTSTART:${utcStamp(start)}`,
    `DTEND:${utcStamp(start + HOUR_MS)}`,
    `SUMMARY:${text(meeting.title)}`,
    `DESCRIPTION:${text(`Join the meeting: ${joinAddress}`)}`,
    `URL:${joinAddress}`,
    'END:VEVENT',
    'END:VCALENDAR',
  ];
  return ok(`${lines.map(fold).join('\r\n')}\r\n`);
}
