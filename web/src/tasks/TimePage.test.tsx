// @vitest-environment jsdom
// The Time page through a stand-in for the time requests that keeps its entries, so each test
// sees what the user sees after a click: the prompt for a long entry, fixing and adding time.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FlashProvider } from '../flash/FlashProvider';
import { ServiceError } from '../service/serviceError';
import type { EntryChange, TimeApi, TimeEntry } from '../service/timeCalls';
import type { Task } from '../stores/taskStore/taskTypes';
import { mount, settle, type Mounted } from '../testing/mount';
import { SPACE_NEEDS_TASK } from './TimeForms';
import { DELETE_FAILED, TimeScreen } from './TimePage';
import { TimeTracking } from './TimeTrackingProvider';
import { timeEntry } from './testing/timeEntry';

const HOUR = 3_600_000;
const iso = (ms: number) => new Date(ms).toISOString();
const entry = timeEntry;

function standIn(entries: TimeEntry[], lastActive: string | null = null) {
  const calls: string[] = [];
  const running = () => entries.find((e) => e.actor_id === 'me' && e.stopped_at === null) ?? null;
  const find = (id: string) => entries.find((e) => e.id === id)!;
  const api: TimeApi = {
    timer: async () => ({ running: running(), last_active_at: lastActive }),
    list: async () => ({ entries: entries.map((e) => ({ ...e })), last_active_at: lastActive }),
    start: async (_p, taskId) => {
      calls.push(`start ${taskId}`);
      const e = entry(`new${entries.length}`, Date.now(), null, { task_id: taskId });
      entries.unshift(e);
      return e;
    },
    stop: async (id) => {
      calls.push(`stop ${id}`);
      Object.assign(find(id), { stopped_at: iso(Date.now()) });
      return find(id);
    },
    edit: async (id, change: EntryChange) => {
      calls.push(`edit ${id} ${JSON.stringify(change)}`);
      Object.assign(find(id), change);
      return find(id);
    },
    add: async (_p, e) => {
      calls.push(`add ${JSON.stringify(e)}`);
      const added = entry(`added${entries.length}`, Date.parse(e.started_at), Date.parse(e.stopped_at), { task_id: e.task_id });
      entries.push(added);
      return added;
    },
    remove: async (id) => {
      calls.push(`remove ${id}`);
      throw new TypeError('fetch failed');
    },
  };
  return { api, calls };
}

const tasksDueFrom = (now: number): Task[] => [
  { id: 't1', number: 1, title: 'Plan', assignee_id: 'me', stage_id: 'todo', due_at: iso(now + 48 * HOUR) },
  { id: 't2', number: 2, title: 'Ship', assignee_id: 'me', stage_id: 'todo', due_at: iso(now + 2 * HOUR) },
  { id: 't3', number: 3, title: 'Shipped', assignee_id: 'me', stage_id: 'done' },
  { id: 't4', number: 4, title: 'Theirs', assignee_id: 'ann', stage_id: 'todo' },
];

let view: Mounted | null = null;
// Only the clock's date is fixed (a Wednesday noon), so days and weeks never turn mid-test;
// timers stay real for the waits.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 11, 16, 12));
});
afterEach(() => {
  view?.unmount();
  view = null;
  vi.useRealTimers();
});

async function show(api: TimeApi, scope = 'all') {
  view = await mount(
    <FlashProvider>
      <TimeTracking userId="me" api={api}>
        <TimeScreen project="p1" workspaceId="w1" scope={scope} me="me" tasks={tasksDueFrom(Date.now())} doneStages={new Set(['done'])} api={api} />
      </TimeTracking>
    </FlashProvider>,
  );
  await settle(() => expect(view!.container.querySelector('[aria-label="Start again with one tap"]')).not.toBeNull());
}

const $ = <T extends Element = HTMLElement>(selector: string) => view!.container.querySelector<T & HTMLElement>(selector);
const button = (name: string) => [...view!.container.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent)?.trim() === name);
const click = (name: string) =>
  act(async () => {
    const target = button(name);
    if (!target) throw new Error(`no button “${name}” in: ${view!.container.textContent}`);
    target.click();
  });
function type(field: HTMLInputElement | HTMLSelectElement, value: string) {
  const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(field, value);
  field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
}
const field = (form: HTMLFormElement, n: number) => form.querySelectorAll('input')[n]!;
const submit = (form: HTMLFormElement) => act(async () => form.requestSubmit());

describe('the Time page', () => {
  it('lists own entries by day, everyone’s week totals, and suggestions that start with one tap', async () => {
    const now = Date.now();
    const service = standIn([
      entry('a', now - 2 * HOUR, now - HOUR, { task_id: 't9', task_title: 'Review' }),
      entry('b', now - 3 * HOUR, now - 2.5 * HOUR, { actor_id: 'ann', actor_name: 'Ann', task_id: 't7', task_title: 'Hidden' }),
      entry('c', now - 20 * 24 * HOUR, now - 20 * 24 * HOUR + HOUR, { task_id: 't1', task_title: 'Plan' }),
    ]);
    await show(service.api);
    const text = view!.container.textContent!;
    expect($('[aria-label^="Today, "]')?.textContent).toContain('Review');
    expect(text).not.toContain('Hidden');
    expect([...view!.container.querySelectorAll('[aria-label="This week"] li')].map((li) => li.textContent)).toEqual(['You1h 00m', 'Ann30m']);
    // Own listed tasks first, then open tasks of mine by due date; done and others' tasks never.
    const chips = [...view!.container.querySelectorAll('[aria-label="Start again with one tap"] button')].map((b) => b.textContent!.trim());
    expect(chips).toEqual(['Review', 'Plan', 'Ship', 'Just start, name it later']);
    await click('Ship');
    expect(service.calls).toEqual(['start t2']);
    await settle(() => expect(button('Ship')).toBeUndefined());
  });

  it('asks about an entry that ran more than four hours and stops asking once it is marked right', async () => {
    const now = Date.now();
    const service = standIn([entry('long', now - 4 * HOUR - 1000, now)]);
    await show(service.api);
    expect($('[aria-label="Did this one run too long?"]')).not.toBeNull();
    expect([...view!.container.querySelectorAll('.time-prompt button')].map((b) => b.textContent)).toEqual(['Pick a time', "It's right, keep it"]);
    await click("It's right, keep it");
    await settle(() => expect($('[aria-label="Did this one run too long?"]')).toBeNull());
    expect(service.calls).toEqual(['edit long {"reviewed":true}']);
  });

  it('ends a running five-hour timer at the last activity half an hour ago', async () => {
    const now = Date.now();
    const active = now - 30 * 60_000;
    const service = standIn([entry('run', now - 5 * HOUR, null)], iso(active));
    await show(service.api);
    const hhmm = `${String(new Date(active).getHours()).padStart(2, '0')}:${String(new Date(active).getMinutes()).padStart(2, '0')}`;
    await click(`End it at ${hhmm}`);
    await settle(() => expect($('[aria-label="Did this one run too long?"]')).toBeNull());
    expect(service.calls).toEqual(['stop run', `edit run {"stopped_at":"${iso(active)}","reviewed":true}`]);
  });

  it('offers no end at a last activity only five minutes ago', async () => {
    const now = Date.now();
    await show(standIn([entry('run', now - 5 * HOUR, null)], iso(now - 5 * 60_000)).api);
    expect($('[aria-label="Did this one run too long?"]')).not.toBeNull();
    expect([...view!.container.querySelectorAll('.time-prompt button')].map((b) => b.textContent)).toEqual(['Pick a time', "It's right, keep it"]);
  });

  it('fixes 23:30 to 00:15 as 45 minutes and moves the entry to another task', async () => {
    const day = new Date();
    day.setHours(0, 0, 0, 0);
    day.setDate(day.getDate() - 1);
    const start = day.getTime() + 10 * HOUR;
    const service = standIn([entry('e', start, start + HOUR)]);
    await show(service.api);
    await click('Fix No task');
    const form = $<HTMLFormElement>('form[aria-label="Fixing this entry"]')!;
    type(field(form, 0), '23:30');
    type(field(form, 1), '00:15');
    type(form.querySelector('select')!, 't1');
    await submit(form);
    await settle(() => expect($('form[aria-label="Fixing this entry"]')).toBeNull());
    const sent = JSON.parse(service.calls[0]!.replace(/^edit e /, '')) as EntryChange;
    expect(Date.parse(sent.stopped_at!) - Date.parse(sent.started_at!)).toBe(45 * 60_000);
    expect(new Date(sent.started_at!).getHours()).toBe(23);
    expect(sent.task_id).toBe('t1');
  });

  it('keeps a running entry running when its start is fixed', async () => {
    const service = standIn([entry('run', Date.now() - 60_000, null)]);
    await show(service.api);
    await click('Fix No task');
    const form = $<HTMLFormElement>('form[aria-label="Fixing this entry"]')!;
    expect(form.querySelectorAll('input')).toHaveLength(1);
    await submit(form);
    await settle(() => expect(service.calls).toHaveLength(1));
    expect(Object.keys(JSON.parse(service.calls[0]!.replace(/^edit run /, '')))).toEqual(['started_at']);
  });

  it('adding forgotten time in a Space needs a task, then adds it', async () => {
    const service = standIn([]);
    await show(service.api, 'space-1');
    const form = $<HTMLFormElement>('form[aria-label="Add time you forgot to track"]')!;
    type(field(form, 1), '09:00');
    type(field(form, 2), '10:30');
    await submit(form);
    expect(form.querySelector('[role="alert"]')?.textContent).toBe(SPACE_NEEDS_TASK);
    expect(service.calls).toEqual([]);
    type(form.querySelector('select')!, 't2');
    await submit(form);
    await settle(() => expect(view!.container.querySelector('[aria-label^="Today, "]')).not.toBeNull());
    const sent = JSON.parse(service.calls[0]!.replace(/^add /, ''));
    expect([sent.task_id, Date.parse(sent.stopped_at) - Date.parse(sent.started_at)]).toEqual(['t2', 1.5 * HOUR]);
  });

  it.each([
    ['the service message', new ServiceError(403, 'forbidden', 'Only your own time can be changed.'), 'Only your own time can be changed.'],
    ['a plain sentence', null, DELETE_FAILED],
  ])('a failed delete shows %s and keeps the entry', async (_name, error, said) => {
    const service = standIn([entry('e', Date.now() - HOUR, Date.now())]);
    if (error)
      service.api.remove = async () => {
        throw error;
      };
    await show(service.api);
    await click('Delete No task');
    await settle(() => expect(document.body.querySelector('.flash-toast')?.textContent).toContain(said));
    expect($('[data-entry-id="e"]')).not.toBeNull();
  });
});
