import { describe, expect, it } from 'vitest';
import type { Task, TaskList } from '../stores/taskStore/taskTypes';
import {
  dropPosition,
  dueBucket,
  filtersOf,
  formatDuration,
  movedTask,
  parseDuration,
  shownTasks,
  withoutTask,
  type MatchContext,
} from './taskRules';

const NOW = new Date(2026, 11, 16, 12); // Wednesday
const ctx: MatchContext = { me: 'me', now: NOW.getTime(), done: new Set(['done']) };
const t = (id: string, number: number, extra: Partial<Task> = {}): Task => ({ id, number, title: id, sub_project_id: null, stage_id: 'todo', ...extra });
const iso = (d: number, h = 17) => new Date(2026, 11, d, h).toISOString();
const ids = (tasks: Task[]) => tasks.map((x) => x.id);
const show = (tasks: Task[], query: string, scope = 'all') => shownTasks(tasks, scope, filtersOf(new URLSearchParams(query)), ctx);

describe('shown tasks', () => {
  const tasks = [
    t('a', 42, { title: 'Answer 7', assignee_id: 'me', priority: 'high', due_at: iso(15), labels: ['l1'] }),
    t('b', 7, { title: 'Task 42 notes', notes: 'see #42', due_at: iso(20), priority: 'low' }),
    t('c', 3, { title: 'beta', sub_project_id: 'sp', due_at: iso(14), stage_id: 'done' }),
    t('d', 4, { title: 'Älpha 10', assignee_id: 'u2', created_at: iso(1) }),
    t('e', 5, { title: 'alpha 9', parent_id: 'b', assignee_id: 'me', updated_at: iso(2) }),
    t('f', 6, { title: 'gone', archived_at: iso(1) }),
  ];

  it.each([
    ['', ['c', 'd', 'b', 'a']],
    ['q=%2342', ['a']],
    ['q=42', ['a']],
    ['q=NOTES', ['b']],
    ['who=me', ['b', 'a']], // b through its subtask e
    ['who=nobody', ['c', 'b']],
    ['who=u2', ['d']],
    ['label=l1', ['a']],
    ['pri=low', ['b']],
    ['pri=urgent', ['c', 'd', 'b', 'a']], // not a filter value: ignored
    ['when=late', ['a']], // c is late too but done
    ['when=week', ['b', 'a']],
    ['when=none', ['d', 'b']], // b through e
    ['order=due', ['c', 'a', 'b', 'd']],
    ['order=title', ['d', 'a', 'c', 'b']],
  ])('%s', (query, expected) => {
    expect(ids(show(tasks, query).top)).toEqual(expected);
  });

  it('orders titles naturally and accent-blind, and groups subtasks under parents', () => {
    const titled = [t('x', 1, { title: 'item 10' }), t('y', 2, { title: 'Item 9' }), t('z', 3, { title: 'éclair' })];
    expect(ids(show(titled, 'order=title').top)).toEqual(['z', 'y', 'x']);
    expect(ids(show(titled, 'order=title-desc').top)).toEqual(['x', 'y', 'z']);
    const result = show(tasks, '');
    expect(ids(result.subtasks.get('b') ?? [])).toEqual(['e']);
    expect(result.total).toBe(4);
    expect(ids(show(tasks, '', 'sp').top)).toEqual(['c']);
    expect(ids(show(tasks, '', 'main').everything)).toEqual(['a', 'b', 'd', 'e']);
  });

  it('puts missing times last for newest-first orders and ranks priorities', () => {
    expect(ids(show(tasks, 'order=created').top)).toEqual(['d', 'c', 'b', 'a']);
    expect(ids(show(tasks, 'order=priority').top)).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('moves', () => {
  const stage = [t('p', 1, { position: 1 }), t('q', 2, { position: 2 }), t('r', 3, { position: 4 })];

  it.each([
    ['before the first card', 'p', 0],
    ['between two cards', 'r', 3],
    ['at the end', null, 5],
    ['before a card of another stage', 'elsewhere', 5],
  ])('%s', (_name, before, position) => {
    expect(dropPosition([...stage, t('m', 9, { stage_id: 'other' })], 'm', 'todo', before)).toBe(position);
  });

  it('lands at 1 in an empty stage and ignores the moving card itself', () => {
    expect(dropPosition(stage, 'm', 'empty', null)).toBe(1);
    expect(dropPosition(stage, 'p', 'todo', 'q')).toBe(1);
  });

  it('completes a task moved into a done stage and reopens it when moved back', () => {
    const moved = movedTask(t('m', 1), { id: 'done', is_done: true }, 1, NOW);
    expect(moved).toMatchObject({ stage_id: 'done', position: 1, completed_at: NOW.toISOString() });
    expect(movedTask({ ...moved, completed_at: 'earlier' }, { id: 'done', is_done: true }, 2, NOW).completed_at).toBe('earlier');
    expect(movedTask(moved, { id: 'todo', is_done: false }, 3, NOW).completed_at).toBeNull();
  });

  it('removes a deleted parent with its subtasks and every depends_on reference', () => {
    const list: TaskList = { tasks: [t('p', 1), t('c', 2, { parent_id: 'p' }), t('g', 3, { parent_id: 'c' }), t('o', 4, { depends_on: ['c', 'x'] })] };
    const after = withoutTask(list, 'p');
    expect(ids(after.tasks)).toEqual(['o']);
    expect(after.tasks[0]?.depends_on).toEqual(['x']);
  });
});

describe('durations and due buckets', () => {
  it.each([
    ['2h 30m', 150],
    ['1.5 hours', 90],
    ['1,25h', 75],
    ['45 min', 45],
    ['90', 90],
    ['2 HRS', 120],
    ['0', null],
    ['0h 0m', null],
    ['soon', null],
    ['', null],
    ['h', null],
  ])('%s reads as %s', (text, minutes) => {
    expect(parseDuration(text)).toBe(minutes);
  });

  it('shows hours and minutes', () => {
    expect([150, 120, 45].map(formatDuration)).toEqual(['2h 30m', '2h', '45m']);
  });

  it.each([
    [null, NOW, 'none'],
    [iso(15), NOW, 'overdue'],
    [iso(16, 23), NOW, 'today'],
    [iso(20), NOW, 'week'], // Sunday
    [iso(21, 0), NOW, 'later'], // Monday
    [iso(21), new Date(2026, 11, 20, 9), 'later'], // typed on a Sunday
  ])('%s on %s is %s', (due, now, bucket) => {
    expect(dueBucket(due, now)).toBe(bucket);
  });
});
