import { describe, expect, it } from 'vitest';
import { readMeetingRecord } from '../service/meetingCalls';
import {
  autoJoinCamera, calendarFileName, googleCalendarLink, inCallElsewhere, joinButton, mayJoinByItself, offerCalendar, offerEndForEveryone, openingTime, statusLine,
} from './meetingRules';

const record = (meeting: Record<string, unknown> = {}, rest: Record<string, unknown> = {}) =>
  readMeetingRecord({
    meeting: { id: 'm-1', title: 'Design review', creator_name: 'Ada', called_from: null, ...meeting },
    project: { short_id: 'a1b2c3d4' },
    on: true,
    can_speak: true,
    can_end: true,
    ...rest,
  });

const NOW = Date.parse('2026-12-15T14:00:00Z');
const inMinutes = (n: number) => new Date(NOW + n * 60_000).toISOString();

describe('opening time and the join button', () => {
  it('opens a scheduled meeting a minute before its start, and at once otherwise', () => {
    expect(openingTime(record({ scheduled_for: inMinutes(10) }).meeting)).toBe(NOW + 9 * 60_000);
    expect(openingTime(record({ scheduled_for: inMinutes(10), started_at: inMinutes(-1) }).meeting)).toBe(0);
    expect(openingTime(record().meeting)).toBe(0);
  });

  it('shows the opening time until then, and "Join the meeting" or "Rejoin" after', () => {
    const opens = NOW + 5 * 60_000;
    const before = joinButton(opens, NOW, false);
    expect(before.disabled).toBe(true);
    expect(before.label).toMatch(/^Opens at \d\d:\d\d/);
    expect(before.hint).toBe('A scheduled meeting opens a minute before it starts.');
    expect(joinButton(opens + 7 * 86_400_000, NOW, false).label).not.toContain('Opens at');
    expect(joinButton(opens, opens, false)).toEqual({ label: 'Join the meeting', disabled: false, hint: null });
    expect(joinButton(0, NOW, true).label).toBe('Rejoin');
  });
});

describe('status line', () => {
  it.each([
    ['live', { started_at: inMinutes(-5) }, 'Live now. Started by Ada.'],
    ['set up only', {}, 'Set up by Ada.'],
    ['ended with people', { started_at: inMinutes(-30), ended_at: inMinutes(-5), attendees: 3 }, 'Ended after 25 minutes. 3 people came.'],
    ['ended with one', { started_at: inMinutes(-2), ended_at: inMinutes(-1), attendees: 1 }, 'Ended after 1 minute. 1 person came.'],
    ['ended unjoined', { ended_at: inMinutes(-1) }, 'This meeting ended before anyone joined.'],
  ])('%s', (_name, meeting, line) => {
    expect(statusLine(record(meeting).meeting, NOW)).toBe(line);
  });

  it('names the scheduled time', () => {
    expect(statusLine(record({ scheduled_for: inMinutes(60) }).meeting, NOW)).toMatch(/^Scheduled for .+ by Ada\.$/);
  });
});

describe('joining by itself', () => {
  const recorded = { recording: { state: 'recording' } };
  it.each([
    ['an open meeting', record(), false, true],
    ['switched off', record({}, { on: false }), false, false],
    ['a listener', record({}, { can_speak: false }), false, false],
    ['ended', record({ ended_at: inMinutes(-1) }), false, false],
    ['not open yet', record({ scheduled_for: inMinutes(5) }), false, false],
    ['recorded, main window', record({}, recorded), false, false],
    ['recorded, call window', record({}, recorded), true, true],
  ])('%s', (_name, r, callWindow, expected) => {
    expect(mayJoinByItself({ record: r, now: NOW, callWindow })).toBe(expected);
  });

  it('picks the camera from the call window query, a video call from a chat, and audio=1', () => {
    const fromChat = record({ called_from: 'c-1' });
    expect(autoJoinCamera(fromChat, new URLSearchParams(''), false)).toBe(true);
    expect(autoJoinCamera(record({ called_from: 'c-1', voice: true }), new URLSearchParams(''), false)).toBe(false);
    expect(autoJoinCamera(fromChat, new URLSearchParams('audio=1'), false)).toBe(false);
    expect(autoJoinCamera(record(), new URLSearchParams(''), false)).toBe(false);
    expect(autoJoinCamera(record(), new URLSearchParams('cam=1'), true)).toBe(true);
    expect(autoJoinCamera(fromChat, new URLSearchParams(''), true)).toBe(false);
  });
});

describe('the page offers', () => {
  it('asks to continue here only when another device of this user is in', () => {
    expect(inCallElsewhere(['u~d1'], 'd1')).toBe(false);
    expect(inCallElsewhere(['u~d1', 'u~d2'], 'd1')).toBe(true);
    expect(inCallElsewhere([], 'd1')).toBe(false);
  });

  it('does not offer ending a conversation call between two people', () => {
    const fromChat = record({ called_from: 'c-1' });
    expect(offerEndForEveryone(fromChat, 2)).toBe(false);
    expect(offerEndForEveryone(fromChat, 3)).toBe(true);
    expect(offerEndForEveryone(record(), 1)).toBe(true);
    expect(offerEndForEveryone(record({}, { can_end: false }), 5)).toBe(false);
  });

  it('offers the calendar until an hour after a scheduled start that has not happened', () => {
    expect(offerCalendar(record({ scheduled_for: inMinutes(30) }).meeting, NOW)).toBe(true);
    expect(offerCalendar(record({ scheduled_for: inMinutes(-59) }).meeting, NOW)).toBe(true);
    expect(offerCalendar(record({ scheduled_for: inMinutes(-61) }).meeting, NOW)).toBe(false);
    expect(offerCalendar(record({ scheduled_for: inMinutes(30), started_at: inMinutes(-1) }).meeting, NOW)).toBe(false);
    expect(offerCalendar(record().meeting, NOW)).toBe(false);
  });
});

describe('calendar entry', () => {
  it.each([
    ['Design review', 'Design review.ics'],
    ['Q4: plan/budget?', 'Q4 planbudget.ics'],
    ['Café_team-1', 'Café_team-1.ics'],
    ['!!!', 'meeting.ics'],
  ])('%s is saved as %s', (title, name) => {
    expect(calendarFileName(title)).toBe(name);
  });

  it('fills a one-hour Google Calendar slot with the meeting address', () => {
    const link = new URL(googleCalendarLink('Design review', '2026-12-15T15:30:00Z', 'https://app.moxlin.test/p/a/meetings/m'));
    expect(link.searchParams.get('dates')).toBe('20261215T153000Z/20261215T163000Z');
    expect(link.searchParams.get('text')).toBe('Design review');
    expect(link.searchParams.get('details')).toBe('Join the meeting: https://app.moxlin.test/p/a/meetings/m');
  });
});
