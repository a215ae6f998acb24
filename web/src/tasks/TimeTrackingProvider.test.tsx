// @vitest-environment jsdom
// The provider through a stand-in for the time requests: what the sidebar shows, what the toast
// says, and that a read answered late never undoes a newer start or stop.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { FlashProvider } from '../flash/FlashProvider';
import { ServiceError } from '../service/serviceError';
import type { TimeApi, TimeEntry } from '../service/timeCalls';
import { mount, settle, type Mounted } from '../testing/mount';
import { SidebarTimer } from './SidebarTimer';
import { TimerButton } from './views/TimerButton';
import { START_FAILED, TimeTracking, useTimeTracking, type TimeTrackingValue } from './TimeTrackingProvider';

const entry = (id: string, startedMsAgo: number, extra: Partial<TimeEntry> = {}): TimeEntry => ({
  id,
  started_at: new Date(Date.now() - startedMsAgo).toISOString(),
  stopped_at: null,
  task_id: null,
  task_title: null,
  note: null,
  project_short_id: 'p1',
  ...extra,
});

function standIn(running: TimeEntry | null) {
  const calls: string[] = [];
  let timer: () => Promise<TimeEntry | null> = async () => running;
  const api: TimeApi = {
    timer: async () => ({ running: await timer(), last_active_at: null }),
    start: async (_project, taskId) => {
      calls.push(`start ${taskId}`);
      return entry('new', 0, { task_id: taskId, task_title: taskId ? 'Write the plan' : null });
    },
    stop: async (id) => {
      calls.push(`stop ${id}`);
      const started = Date.now() - 20_000;
      return entry(id, 20_000, { started_at: new Date(started).toISOString(), stopped_at: new Date(started + 20_000).toISOString() });
    },
    list: async () => ({ entries: [], last_active_at: null }),
    edit: async () => entry('x', 0),
    add: async () => entry('x', 0),
    remove: async () => undefined,
  };
  return { api, calls, setTimer: (f: () => Promise<TimeEntry | null>) => (timer = f) };
}

let view: Mounted | null = null;
let tracking: TimeTrackingValue;
function Probe() {
  tracking = useTimeTracking();
  return null;
}
afterEach(() => {
  view?.unmount();
  view = null;
});

const text = () => view!.container.textContent ?? '';
const toast = () => document.body.querySelector('.flash-toast')?.textContent ?? '';

async function show(api: TimeApi) {
  view = await mount(
    <FlashProvider>
      <TimeTracking userId="me" api={api}>
        <Probe />
        <SidebarTimer workspaceRef="p1" />
        <TimerButton task={{ id: 't1', number: 1, title: 'Write the plan' }} projectKey="p1" />
      </TimeTracking>
    </FlashProvider>,
  );
}

describe('the running timer', () => {
  it('shows the running entry with its elapsed time and stops it with the length in the toast', async () => {
    const service = standIn(entry('e1', 3 * 3_600_000 + 62_000, { task_title: 'Review' }));
    await show(service.api);
    await settle(() => expect(text()).toMatch(/Review03:01:0[2-3]/));
    await act(async () => view!.container.querySelector<HTMLButtonElement>('[aria-label="Stop the timer"]')!.click());
    await settle(() => expect(toast()).toContain('Timer stopped. <1m.'));
    expect(service.calls).toEqual(['stop e1']);
    expect(text()).toContain('Start a timer');
  });

  it.each([
    ['a task', 't1', 'Timer started on Write the plan.'],
    ['no task', null, 'Timer started.'],
  ])('starting on %s says so', async (_name, taskId, said) => {
    const service = standIn(null);
    await show(service.api);
    let started = false;
    await act(async () => {
      started = await tracking.start({ project: 'p1', taskId });
    });
    expect(started).toBe(true);
    expect(toast()).toContain(said);
    expect(tracking.running?.id).toBe('new');
  });

  it.each([
    ['the service message', new ServiceError(409, 'conflict', 'That task is archived.'), 'That task is archived.'],
    ['a plain sentence', new TypeError('fetch failed'), START_FAILED],
  ])('a failed start shows %s and answers false', async (_name, error, said) => {
    const service = standIn(null);
    service.api.start = async () => {
      throw error;
    };
    await show(service.api);
    let started = true;
    await act(async () => {
      started = await tracking.start({ project: 'p1', taskId: 't1' });
    });
    expect(started).toBe(false);
    expect(toast()).toContain(said);
    expect(tracking.running).toBeNull();
  });

  it('a task row starts a timer on its task, which then stops from the same button', async () => {
    const service = standIn(entry('other', 60_000, { task_id: 't9', task_title: 'Other' }));
    await show(service.api);
    const button = () => view!.container.querySelector<HTMLButtonElement>('.task-timer')!;
    await settle(() => expect(text()).toContain('Other'));
    expect(button().getAttribute('aria-label')).toBe('Start a timer on Write the plan');
    await act(async () => button().click());
    await settle(() => expect(button().getAttribute('aria-label')).toBe('Stop the timer on Write the plan'));
    expect(text()).toContain('Write the plan');
    await act(async () => button().click());
    expect(service.calls).toEqual(['start t1', 'stop new']);
  });

  it('a read answered after a start does not undo it', async () => {
    const service = standIn(null);
    await show(service.api);
    let answer!: (e: TimeEntry | null) => void;
    service.setTimer(() => new Promise((resolve) => (answer = resolve)));
    let reading!: Promise<void>;
    act(() => {
      reading = tracking.reload();
    });
    await act(async () => {
      await tracking.start({ project: 'p1', taskId: 't1' });
    });
    await act(async () => {
      answer(null);
      await reading;
    });
    expect(tracking.running?.id).toBe('new');
  });
});
