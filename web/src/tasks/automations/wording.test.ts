import { describe, expect, it } from 'vitest';
import type { Rule } from '../../service/automationCalls';
import { ruleWording, scheduledMessage, scheduleFromTask, scheduleWording, type RuleNames, type ScheduleTimes } from './wording';

describe('schedule wording', () => {
  it.each<[ScheduleTimes, string]>([
    [{ every: 'day', hour_utc: 8 }, 'Every day at 08:00 UTC'],
    [{ every: 'week', weekday: 0, hour_utc: 0 }, 'Every Monday at 00:00 UTC'],
    [{ every: 'week', weekday: 6, hour_utc: 23 }, 'Every Sunday at 23:00 UTC'],
    [{ every: 'month', day_of_month: 28, hour_utc: 7 }, 'On day 28 of every month at 07:00 UTC'],
  ])('%j reads "%s"', (schedule, text) => expect(scheduleWording(schedule)).toBe(text));
});

describe('a schedule made from a task', () => {
  // Local dates: the test process may run in any time zone, so the expected hour is computed the
  // way a person would: 08:00 on the wall clock of the day the schedule is made.
  const sunday = new Date(2026, 11, 13, 15, 0); // Sunday 13 December 2026, afternoon
  const eightUtc = new Date(2026, 11, 13, 8, 0).getUTCHours();
  const task = { title: 'Water the plants', notes: 'Both floors', priority: 'high' as const, assignee_id: 'u1', due_at: null };

  it.each<[string, Parameters<typeof scheduleFromTask>[1], string | null, Partial<ReturnType<typeof scheduleFromTask>>]>([
    ['no due date, made on a Sunday, weekly', 'week', null, { weekday: 6, day_of_month: null }],
    ['due on a Wednesday, weekly', 'week', new Date(2026, 11, 16, 12).toISOString(), { weekday: 2 }],
    ['due on 31 January, monthly', 'month', new Date(2027, 0, 31, 12).toISOString(), { day_of_month: 28, weekday: null }],
    ['due on the 5th, monthly', 'month', new Date(2027, 1, 5, 12).toISOString(), { day_of_month: 5 }],
    ['daily', 'day', null, { weekday: null, day_of_month: null }],
  ])('%s', (_, every, due, expected) => {
    const made = scheduleFromTask({ ...task, due_at: due }, every, sunday);
    expect(made).toMatchObject({ ...expected, every, hour_utc: eightUtc, title: 'Water the plants', notes: 'Both floors', priority: 'high', assignee_id: 'u1' });
  });

  it('an unreadable due date counts as no due date, and empty notes are left out', () => {
    expect(scheduleFromTask({ ...task, due_at: 'soon' }, 'week', sunday).weekday).toBe(6);
    expect(scheduleFromTask({ ...task, notes: null }, 'day', sunday)).not.toHaveProperty('notes');
  });

  it.each([
    [{ title: 'Standup notes', every: 'day' as const }, 'A new "Standup notes" will be made every day, done or not. Change or stop it in Task settings, Repeating.'],
    [{ title: 'Report', every: 'week' as const, weekday: 4 }, 'A new "Report" will be made every Friday, done or not. Change or stop it in Task settings, Repeating.'],
    [{ title: 'x'.repeat(39) + '🙂tail', every: 'month' as const, day_of_month: 12 }, `A new "${'x'.repeat(39)}🙂" will be made on day 12 of every month, done or not. Change or stop it in Task settings, Repeating.`],
  ])('the message for %j', (schedule, text) => expect(scheduledMessage(schedule)).toBe(text));
});

describe('rule wording', () => {
  const names: RuleNames = {
    stages: [{ id: 's-done', name: 'Done' }],
    labels: [{ id: 'l-bug', name: 'bug' }],
    people: [{ user_id: 'u-ben', name: 'Ben' }],
  };
  it.each<[string, Rule, string]>([
    ['a comment then taking it off its assignee', { when: { kind: 'done' }, then: [{ kind: 'comment', text: 'Nice, thanks' }, { kind: 'assign', user_id: null }] }, 'When a task is done: comment "Nice, thanks", then take it off whoever has it.'],
    ['known names', { when: { kind: 'moved_to', stage_id: 's-done' }, then: [{ kind: 'assign', user_id: 'u-ben' }, { kind: 'add_label', label_id: 'l-bug' }, { kind: 'notify', user_id: 'u-ben' }] }, 'When a task moves to Done: give it to Ben, then add the label bug, then tell Ben.'],
    ['unknown names', { when: { kind: 'label_added', label_id: 'gone' }, then: [{ kind: 'move_to', stage_id: 'gone' }, { kind: 'notify', user_id: 'gone' }] }, 'When a task gets the label a label: move it to a stage, then tell someone.'],
    ['a person trigger', { when: { kind: 'assigned_to', user_id: 'gone' }, then: [{ kind: 'priority', value: 'urgent' }] }, 'When a task is given to someone: set the priority to urgent.'],
    ['due days: 0, 1 and many', { when: { kind: 'created' }, then: [{ kind: 'due_in_days', days: 0 }, { kind: 'due_in_days', days: 1 }, { kind: 'due_in_days', days: 3 }] }, 'When a task is made: make it due today, then make it due in 1 day, then make it due in 3 days.'],
    ['kinds this client does not know', { when: { kind: 'archived' }, then: [{ kind: 'explode' }] }, 'When something happens: do something.'],
  ])('%s', (_, rule, text) => expect(ruleWording(rule, names)).toBe(text));
});
