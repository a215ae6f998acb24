import { describe, expect, it } from 'vitest';
import { formatClock, formatMinutes, groupByDay, spanOnDay, suggestions, tooLongEntry, weekTotals, type TimeEntry } from './timeRules';
import { timeEntry } from './testing/timeEntry';

const at = (d: number, h: number, m = 0, s = 0) => new Date(2026, 11, d, h, m, s).getTime();
const iso = (ms: number) => new Date(ms).toISOString();
let n = 0;
const entry = (start: number, end: number | null, extra: Partial<TimeEntry> = {}) => timeEntry(`e${++n}`, start, end, extra);

describe('lengths', () => {
  it.each([
    [0, '0m', '00:00:00'],
    [20_000, '<1m', '00:00:20'],
    [30_000, '1m', '00:00:30'],
    [59 * 60_000 + 29_000, '59m', '00:59:29'],
    [59 * 60_000 + 31_000, '1h 00m', '00:59:31'],
    [125 * 60_000, '2h 05m', '02:05:00'],
    [101 * 3_600_000 + 61_000, '101h 01m', '101:01:01'],
    [-5, '0m', '00:00:00'],
  ])('%i ms reads %s in minutes and %s on the clock', (ms, minutes, clock) => {
    expect(formatMinutes(ms)).toBe(minutes);
    expect(formatClock(ms)).toBe(clock);
  });
});

describe('days and weeks', () => {
  // Wednesday 16 December 2026, noon; the week began on Monday the 14th.
  const now = at(16, 12);
  const date = (d: Date) => `${d.getDate()}/${d.getMonth() + 1}`;

  it('groups by the local day an entry started, keeping the order and labelling today', () => {
    const late = entry(at(15, 23, 30), at(16, 0, 15));
    const morning = entry(at(16, 9), null);
    const early = entry(at(16, 0, 5), at(16, 0, 35));
    const before = entry(at(14, 0, 0), at(14, 1));
    const groups = groupByDay([morning, early, late, before], now, date);
    expect(groups.map((g) => [g.label, g.entries.map((e) => e.id), g.total])).toEqual([
      ['Today, 16/12', [morning.id, early.id], 3 * 3_600_000 + 30 * 60_000],
      ['15/12', [late.id], 45 * 60_000],
      ['14/12', [before.id], 3_600_000],
    ]);
  });

  it('sums this week per person from Monday 00:00, largest first', () => {
    const entries = [
      entry(at(13, 23, 59), at(14, 3), { actor_id: 'ann', actor_name: 'Ann' }), // Sunday: last week
      entry(at(14, 0), at(14, 1), { actor_id: 'ann', actor_name: 'Ann' }),
      entry(at(15, 9), at(15, 12), { actor_id: 'bo', actor_name: 'Bo' }),
      entry(at(16, 11), null, { actor_id: 'ann', actor_name: 'Ann' }), // running: counts up to now
    ];
    expect(weekTotals(entries, now)).toEqual([
      { actorId: 'bo', name: 'Bo', total: 3 * 3_600_000 },
      { actorId: 'ann', name: 'Ann', total: 2 * 3_600_000 },
    ]);
    // On a Monday just after midnight the week is new: Sunday's time no longer counts.
    expect(weekTotals(entries.slice(0, 1), at(14, 0, 0, 1))).toEqual([]);
  });
});

describe('too long', () => {
  const now = at(16, 12);
  const hours = (h: number) => h * 3_600_000;

  it.each([
    ['exactly four hours is fine', entry(now - hours(4), now), null, false, null],
    ['four hours and a second raises it', entry(now - hours(4) - 1000, now), null, true, null],
    ['a reviewed one never does', entry(now - hours(9), now, { reviewed: true }), null, false, null],
    ['someone else’s never does', entry(now - hours(9), now, { actor_id: 'ann' }), null, false, null],
    ['running 5h, active 5 minutes ago: no better end', entry(now - hours(5), null), now - 5 * 60_000, true, null],
    ['running 5h, active 30 minutes ago: ends then', entry(now - hours(5), null), now - 30 * 60_000, true, now - 30 * 60_000],
    ['activity before the start is no end', entry(now - hours(5), null), now - hours(6), true, null],
  ])('%s', (_name, e, active, raised, end) => {
    const found = tooLongEntry([e], 'me', active === null ? null : iso(active), now);
    expect(found !== null).toBe(raised);
    if (found) expect(found.suggestedEnd).toBe(end);
  });

  it('takes the first unreviewed one in the list', () => {
    const a = entry(now - hours(6), now - hours(1), { reviewed: true });
    const b = entry(now - hours(30), now - hours(25));
    expect(tooLongEntry([a, b], 'me', null, now)?.entry.id).toBe(b.id);
  });
});

describe('suggestions', () => {
  it('lists entry tasks once (not the running one), then open tasks by due date, undated last', () => {
    const entries = [
      entry(0, 1, { task_id: 't1', task_title: 'Write' }),
      entry(0, 1, { task_id: 'run', task_title: 'Running' }),
      entry(0, 1, { task_id: 't1', task_title: 'Write' }),
      entry(0, 1),
      entry(0, 1, { task_id: 't2', task_title: 'Read' }),
    ];
    const open = [
      { id: 'u', title: 'Undated' },
      { id: 'late', title: 'Late', due_at: iso(at(20, 9)) },
      { id: 't2', title: 'Read', due_at: iso(at(1, 9)) },
      { id: 'soon', title: 'Soon', due_at: iso(at(17, 9)) },
    ];
    expect(suggestions(entries, open, 'run').map((s) => s.id)).toEqual(['t1', 't2', 'soon', 'late', 'u']);
  });
});

describe('times typed on a day', () => {
  it.each([
    ['09:00', '17:30', at(16, 9), at(16, 17, 30)],
    ['23:30', '00:15', at(16, 23, 30), at(17, 0, 15)],
    ['10:00', '10:00', at(16, 10), at(17, 10)],
    ['23:30', '00:15', at(31, 23, 30), at(32, 0, 15)], // the year turns
  ])('%s to %s', (from, to, start, end) => {
    const day = new Date(start);
    const key = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
    expect(spanOnDay(key, from, to)).toEqual({ ok: true, start, end });
  });

  it('editing 23:30 to 00:15 gives 45 minutes', () => {
    const span = spanOnDay('2026-12-16', '23:30', '00:15');
    expect(span.ok && span.end - span.start).toBe(45 * 60_000);
  });

  it.each([['9'], ['24:00'], ['12:60'], ['']])('rejects %j as a time', (text) => {
    expect(spanOnDay('2026-12-16', text, '10:00')).toEqual({ ok: false, message: 'Enter times as hours and minutes, like 09:30.' });
  });
});
