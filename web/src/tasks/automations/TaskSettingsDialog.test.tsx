// @vitest-environment jsdom
// Task settings through the real task list provider: a stand-in store holds the workspace's
// list, a stand-in task API answers task changes, and a stand-in automation API answers as the
// service would (including its refusals), so the test sees what a user sees after each step.
import { afterEach, describe, expect, it } from 'vitest';
import type { Automation, AutomationApi, Rule, Schedule, ScheduleFields } from '../../service/automationCalls';
import { ServiceError } from '../../service/serviceError';
import type { TaskApi } from '../../service/taskCalls';
import type { TaskStore } from '../../stores/taskStore/taskStoreClient';
import type { Task, TaskList } from '../../stores/taskStore/taskTypes';
import { click, fill } from '../../testing/fill';
import { mount, settle, type Mounted } from '../../testing/mount';
import { TaskListProvider, useTaskList } from '../TaskListProvider';
import { TaskSettingsButton } from './TaskSettingsDialog';
import { scheduleFromTask } from './wording';

const BEN = '00000000-0000-4000-8000-00000000000b';
const DONE = '00000000-0000-4000-8000-0000000000d0';
const repeating: Task = { id: 't1', number: 7, title: 'Send the invoices', stage_id: DONE, repeat: 'monthly', due_at: '2027-01-31T11:00:00Z', assignee_id: BEN, sub_project_id: null };
const LIST: TaskList = {
  tasks: [repeating, { id: 't2', number: 8, title: 'Plain task', stage_id: DONE, sub_project_id: null }],
  stages: [{ id: DONE, name: 'Done', is_done: true, position: 1 }],
  people: [{ user_id: BEN, name: 'Ben' }],
};
const DONE_RULE: Rule = { when: { kind: 'done' }, then: [{ kind: 'move_to', stage_id: DONE }, { kind: 'notify', user_id: BEN }] };

function standIns(list: TaskList = LIST) {
  const calls: { name: string; args: unknown[] }[] = [];
  const note = (name: string, ...args: unknown[]) => calls.push({ name, args });
  const store = { read: async () => list, refresh: async () => list, change: async () => undefined, clear: async () => undefined } as unknown as TaskStore;
  const tasks = {
    update: async (id: string, fields: Record<string, unknown>) => {
      note('update', id, fields);
      return { ...list.tasks.find((t) => t.id === id)!, ...fields };
    },
  } as unknown as TaskApi;
  let scheduleFails = false;
  const automations: Automation[] = [
    { id: 'a1', text: 'When a task is done, move it to Done, then tell Ben.', rule: DONE_RULE, active: true, can_change: true },
    { id: 'a2', text: 'When a task is made, make it due in 2 days.', rule: { when: { kind: 'created' }, then: [{ kind: 'due_in_days', days: 2 }] }, active: true, can_change: true },
    { id: 'a9', text: 'When a task is done, tell Ben.', rule: { when: { kind: 'done' }, then: [{ kind: 'notify', user_id: BEN }] }, active: false, can_change: false },
  ];
  const schedules: Schedule[] = [{ id: 's1', title: 'Team retro', every: 'week', weekday: 4, hour_utc: 14, active: true, assignee_id: BEN }];
  const api: AutomationApi = {
    schedules: async (...args) => (note('schedules', ...args), schedules),
    addSchedule: async (key: string, fields: ScheduleFields) => {
      note('addSchedule', key, fields);
      if (scheduleFails) throw new ServiceError(500, 'error', 'Internal failure');
      return { id: `s-${calls.length}`, hour_utc: 8, active: true, ...fields } as Schedule;
    },
    setScheduleActive: async (id, active) => (note('setScheduleActive', id, active), { ...schedules.find((s) => s.id === id)!, active }),
    deleteSchedule: async (id) => void note('deleteSchedule', id),
    automations: async () => automations,
    read: async (_key, text) => {
      note('read', text);
      if (text.startsWith('When a task is done')) return DONE_RULE;
      throw new ServiceError(400, 'bad_request', 'I could not read “whenever the moon is full”.');
    },
    save: async (_key, text, rule) => (note('save', text, rule), { id: 'a3', text, rule, active: true, can_change: true }),
    setAutomationActive: async (id, active) => (note('setAutomationActive', id, active), { ...automations.find((a) => a.id === id)!, active }),
    deleteAutomation: async (id) => {
      note('deleteAutomation', id);
      if (id === 'a2') throw new ServiceError(403, 'forbidden', 'Forbidden');
    },
  };
  return { store, tasks, api, calls, failSchedules: () => (scheduleFails = true) };
}

const messages: string[] = [];
function Settings({ api }: { api: AutomationApi }) {
  const list = useTaskList();
  return list?.list ? <TaskSettingsButton list={list} api={api} onMessage={(text) => messages.push(text)} /> : null;
}

let mounted: Mounted | undefined;
afterEach(() => {
  mounted?.unmount();
  messages.length = 0;
});

async function open(s: ReturnType<typeof standIns>) {
  const identity = { account: 'me', project: 'p1', projectKey: 'acme', scope: 'all' };
  mounted = await mount(
    <TaskListProvider identity={identity} search={new URLSearchParams()} store={s.store} api={s.tasks}>
      <Settings api={s.api} />
    </TaskListProvider>,
  );
  await settle(() => expect(button('Task settings')).toBeTruthy());
  await click(button('Task settings')!);
  await settle(() => expect(document.querySelector('.task-settings .automation-list')).toBeTruthy());
}

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const button = (text: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text || b.getAttribute('aria-label') === text);
const rows = (label: string) => [...document.querySelectorAll(`ul[aria-label="${label}"] > li`)].map((li) => li.textContent);
const alerts = () => [...document.querySelectorAll('[role="alert"]')].map((a) => a.textContent);

describe('automations', () => {
  it('lists rules spelled out, reads new words, and switches the rule on', async () => {
    const s = standIns();
    await open(s);
    expect(rows('Automations')[0]).toContain('When a task is done: move it to Done, then tell Ben.');
    expect(rows('Automations')[1]).toContain('When a task is made: make it due in 2 days.');
    expect(button('Switch it on')).toBeUndefined();

    const words = $<HTMLTextAreaElement>('.rule-form textarea')!;
    await fill(words, 'When a task is done, move it to Done, then tell Ben.');
    await click(button('Read it')!);
    await settle(() => expect($('[data-rule-wording]')?.textContent).toBe('When a task is done: move it to Done, then tell Ben.'));

    await click(button('Switch it on')!);
    await settle(() => expect(rows('Automations')).toHaveLength(4));
    expect(s.calls.find((c) => c.name === 'save')?.args).toEqual(['When a task is done, move it to Done, then tell Ben.', DONE_RULE]);
    expect(messages).toContain('The automation is on.');
    expect(words.value).toBe('');
  });

  it('shows the reader’s refusal as a sentence, and changed words must be read again', async () => {
    const s = standIns();
    await open(s);
    const words = $<HTMLTextAreaElement>('.rule-form textarea')!;
    await fill(words, 'whenever the moon is full, panic');
    await click(button('Read it')!);
    await settle(() => expect(alerts()).toContain('I could not read “whenever the moon is full”.'));
    expect(button('Switch it on')).toBeUndefined();

    await fill(words, 'When a task is done, move it to Done, then tell Ben.');
    await click(button('Read it')!);
    await settle(() => expect(button('Switch it on')).toBeTruthy());
    await fill(words, 'When a task is done, move it to Done, then tell Cleo.');
    expect(button('Switch it on')).toBeUndefined();
    expect(s.calls.some((c) => c.name === 'save')).toBe(false);
  });

  it('switches a rule off, and names who may remove it when the service refuses', async () => {
    const s = standIns();
    await open(s);
    await click(button('Switch off: When a task is done: move it to Done, then tell Ben.')!);
    await settle(() => expect(rows('Automations')[0]).toMatch(/^.*Off · /));
    expect(s.calls.find((c) => c.name === 'setAutomationActive')?.args).toEqual(['a1', false]);

    await click(button('Remove: When a task is made: make it due in 2 days.')!);
    await settle(() => expect(messages).toContain('Only whoever made it, or an owner, can remove it.'));
    expect(rows('Automations')).toHaveLength(3);

    // Someone else's rule says so up front rather than after a refused click.
    expect(rows('Automations')[2]).toContain('Only whoever made it, or an owner, can change it.');
    expect((button('Switch on: When a task is done: tell Ben.') as HTMLButtonElement).disabled).toBe(true);
    expect((button('Remove: When a task is done: tell Ben.') as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('repeating tasks', () => {
  it('lists schedules spelled out, stops and deletes them', async () => {
    const s = standIns();
    await open(s);
    expect(rows('Repeating tasks')[0]).toContain('Every Friday at 14:00 UTC, for Ben');
    await click(button('Stop')!);
    await settle(() => expect(rows('Repeating tasks')[0]).toContain('(stopped)'));
    await click(button('Delete Team retro')!);
    await settle(() => expect(document.querySelector('ul[aria-label="Repeating tasks"]')).toBeNull());
    expect(s.calls.filter((c) => c.name !== 'schedules').map((c) => [c.name, ...c.args])).toEqual([
      ['setScheduleActive', 's1', false],
      ['deleteSchedule', 's1'],
    ]);
  });

  it('adds a schedule from the form: weekly on Monday by default, monthly with its day', async () => {
    const s = standIns();
    await open(s);
    const add = button('Add a repeating task') as HTMLButtonElement;
    const title = $<HTMLInputElement>('.schedule-form input')!;
    await fill(title, '   ');
    expect(add.disabled).toBe(true);
    await fill(title, 'Water the plants');
    await click(add);
    await settle(() => expect(rows('Repeating tasks')).toHaveLength(2));

    const [every] = [...document.querySelectorAll<HTMLSelectElement>('.schedule-form select')];
    await fill(every!, 'month');
    const day = [...document.querySelectorAll<HTMLSelectElement>('.schedule-form select')][1]!;
    expect(day.selectedOptions[0]?.textContent).toBe('Day 1');
    await fill(day, '28');
    await fill(title, 'Pay rent');
    await click(add);
    await settle(() => expect(rows('Repeating tasks')).toHaveLength(3));
    expect(s.calls.filter((c) => c.name === 'addSchedule').map((c) => c.args[1])).toEqual([
      { title: 'Water the plants', every: 'week', weekday: 0, day_of_month: null, assignee_id: null },
      { title: 'Pay rent', every: 'month', weekday: null, day_of_month: 28, assignee_id: null },
    ]);
    expect(rows('Repeating tasks')[2]).toContain('On day 28 of every month at 08:00 UTC');
  });

  it('puts a task that repeats once done on a schedule, clearing its own repeat', async () => {
    const s = standIns();
    await open(s);
    expect(rows('Tasks that repeat once done')).toEqual([expect.stringContaining('#7 Send the invoicesMonthly, once done')]);
    await fill($<HTMLSelectElement>('.automation-inline select')!, 'schedule-month');
    await settle(() => expect(messages).toContain('A new "Send the invoices" will be made on day 28 of every month, done or not. Change or stop it in Task settings, Repeating.'));
    const sent = s.calls.find((c) => c.name === 'addSchedule')!.args[1] as ScheduleFields;
    expect(sent).toEqual(scheduleFromTask(repeating, 'month', new Date()));
    expect(sent.day_of_month).toBe(28);
    expect(s.calls.find((c) => c.name === 'update')?.args).toEqual(['t1', { repeat: null }]);
    await settle(() => expect(rows('Tasks that repeat once done')).toEqual([]));
  });

  it('keeps the task’s repeat when the schedule could not be set', async () => {
    const s = standIns();
    s.failSchedules();
    await open(s);
    await fill($<HTMLSelectElement>('.automation-inline select')!, 'schedule-week');
    await settle(() => expect(messages).toContain("That schedule couldn't be set. Try again."));
    expect(s.calls.some((c) => c.name === 'update')).toBe(false);
    expect(rows('Tasks that repeat once done')).toHaveLength(1);
  });

  it('says so when no task repeats once done', async () => {
    await open(standIns({ ...LIST, tasks: [LIST.tasks[1]!] }));
    expect(document.querySelector('.task-settings')?.textContent).toContain("No task repeats once done yet. Choose it from a task's Repeats.");
  });
});
