import { describe, expect, it } from 'vitest';
import { parseQuickAdd, type QuickAddInput, type QuickAddPart } from './quickAdd';

const people = [
  { user_id: 'u-ana', name: 'Ana Lopez' },
  { user_id: 'u-bo', name: 'Bo Chen' },
  { user_id: 'u-anders', name: 'Anders Berg' },
];
const labels = [{ id: 'l-releases', name: 'releases' }, { id: 'l-release', name: 'release' }, { id: 'l-bug', name: 'bug' }];
const releaseOnly = [{ id: 'l-release', name: 'release' }];
// Tuesday 15 December 2026, 10:00 local time.
const TUESDAY = new Date(2026, 11, 15, 10, 0);
const at17 = (y: number, m: number, d: number) => new Date(y, m - 1, d, 17, 0, 0, 0);

const parse = (line: string, now = TUESDAY, fixed?: QuickAddPart[], known = labels) =>
  parseQuickAdd({ line, people, labels: known, me: 'u-me', now, fixed: fixed && new Set(fixed) } satisfies QuickAddInput);

describe('quick add', () => {
  it('reads assignee, priority, label and weekday out of the title', () => {
    const result = parse('Ship notes @me !h #rel friday', TUESDAY, [], releaseOnly);
    expect(result).toEqual({ title: 'Ship notes', assigneeId: 'u-me', priority: 'high', labels: ['l-release'], dueAt: at17(2026, 12, 18) });
  });

  it.each([
    // [line, now, due]
    ['friday typed on a Friday is a week ahead', 'x friday', new Date(2026, 11, 18, 9), at17(2026, 12, 25)],
    ['weekday start of three letters', 'x wed', TUESDAY, at17(2026, 12, 16)],
    ['tuesday typed on a Tuesday', 'x tue', TUESDAY, at17(2026, 12, 22)],
    ['today', 'x today', TUESDAY, at17(2026, 12, 15)],
    ['tonight after 17:00 is still today', 'x tonight', new Date(2026, 11, 15, 21), at17(2026, 12, 15)],
    ['tomorrow across the year end', 'x tmrw', new Date(2026, 11, 31, 12), at17(2027, 1, 1)],
    ['next week from a Tuesday', 'x next week', TUESDAY, at17(2026, 12, 21)],
    ['next week on a Monday is never today', 'x next week', new Date(2026, 11, 21, 8), at17(2026, 12, 28)],
    ['in N days across a month end', 'x in 3 days', new Date(2026, 0, 30, 8), at17(2026, 2, 2)],
    ['in N weeks', 'x in 2 weeks', TUESDAY, at17(2026, 12, 29)],
    ['ISO date', 'x 2027-02-28', TUESDAY, at17(2027, 2, 28)],
    ['day and month', 'x 3rd jan', TUESDAY, at17(2027, 1, 3)],
    ['month and day, with a trailing comma', 'x Dec 20, please', TUESDAY, at17(2026, 12, 20)],
    ['a day already passed goes to next year', 'x 12 march', new Date(2026, 2, 13, 9), at17(2027, 3, 12)],
    ['the same day before 17:00 stays this year', 'x 15 december', TUESDAY, at17(2026, 12, 15)],
    ['the same day after 17:00 goes to next year', 'x 15 december', new Date(2026, 11, 15, 17, 1), at17(2027, 12, 15)],
    ['a leading "by"', 'x by friday.', TUESDAY, at17(2026, 12, 18)],
    ['29 february in a leap year', 'x 29 feb', new Date(2028, 0, 10), at17(2028, 2, 29)],
  ])('%s', (_name, line, now, due) => {
    const result = parse(line, now);
    expect(result.dueAt).toEqual(due);
    expect(result.title).toBe(line.endsWith('please') ? 'x please' : 'x');
  });

  it.each([
    ['31 feb', '31 feb'],
    ['2026-02-31', '2026-02-31'],
    ['32 march', '32 march'],
    ['a lone "by" stays', 'by the river'],
    ['a lone month stays', 'march on'],
    ['two-letter weekday starts stay', 'fr mo'],
  ])('%s: no date, every word kept', (_name, line) => {
    const result = parse(`x ${line}`);
    expect(result.dueAt).toBeNull();
    expect(result.title).toBe(`x ${line}`);
  });

  it('keeps #digits, unknown people and labels, and later assignees in the title', () => {
    expect(parse('#12 fix')).toMatchObject({ title: '#12 fix', labels: [] });
    expect(parse('ask @zed about #nothing')).toMatchObject({ title: 'ask @zed about #nothing', assigneeId: null, labels: [] });
    expect(parse('pair @bo @ana')).toMatchObject({ title: 'pair @ana', assigneeId: 'u-bo' });
  });

  it('matches people by any name word and labels exactly before by prefix, once each', () => {
    expect(parse('x @berg').assigneeId).toBe('u-anders');
    expect(parse('x @an').assigneeId).toBe('u-ana');
    expect(parse('x #RELEASE #release #bu').labels).toEqual(['l-release', 'l-bug']);
    expect(parse('x #rel').labels).toEqual(['l-releases']);
  });

  it('lets the last priority win and reads low and normal', () => {
    expect(parse('x !h !l').priority).toBe('low');
    expect(parse('x !N').priority).toBe('normal');
    expect(parse('x !soon')).toMatchObject({ priority: null, title: 'x !soon' });
  });

  it('reads only the first date; a later one stays in the title', () => {
    expect(parse('x today friday')).toMatchObject({ title: 'x friday', dueAt: at17(2026, 12, 15) });
  });

  it('leaves the parts the form fixed in the title', () => {
    const result = parse('x @me !h #bug friday', TUESDAY, ['assignee', 'priority', 'labels', 'due']);
    expect(result).toEqual({ title: 'x @me !h #bug friday', assigneeId: null, priority: null, labels: [], dueAt: null });
  });

  it('copes with empty, huge, emoji and right-to-left lines', () => {
    expect(parse('   ')).toEqual({ title: '', assigneeId: null, priority: null, labels: [], dueAt: null });
    const huge = `${'a'.repeat(9_990)} friday`;
    expect(parse(huge)).toMatchObject({ title: 'a'.repeat(9_990), dueAt: at17(2026, 12, 18) });
    expect(parse('🚀 launch\tparty 🎉 @me')).toMatchObject({ title: '🚀 launch party 🎉', assigneeId: 'u-me' });
    expect(parse('לשלוח דוח tomorrow')).toMatchObject({ title: 'לשלוח דוח', dueAt: at17(2026, 12, 16) });
  });
});
