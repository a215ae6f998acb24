// Background task sync against the real task store (its worker logic in this thread over
// fake-indexeddb) and a real HTTP service stand-in on loopback, on a clock the test moves.
import 'fake-indexeddb/auto';
import type { ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiServer } from '../../service/testing/apiServer';
import { inProcessTaskStore } from '../testing/taskStore';
import { TASKS_CLEARED_EVENT, type TaskStore } from '../taskStore/taskStoreClient';
import { SyncStatusRegistry } from './syncStatus';
import { startTaskSync, TASK_FAILURE_DELAY_MS, TASK_TICK_MS, type TaskSync } from './taskSync';
import { ManualClock } from './testing/manualClock';

const ME = 'me-user';
const W1 = { id: 'w1', key: 'one', scopes: ['all'] };
const W2 = { id: 'w2', key: 'two', scopes: ['sp-a', 'sp-b'] };

let api: ApiServer;
/** Per workspace key: the status to answer, and an optional hold on the answer. */
let statuses: Map<string, number>;
let hold: ((answer: () => void) => void) | null;
const started: TaskSync[] = [];

beforeAll(async () => {
  api = await startApiServer();
});
afterAll(() => api.close());

function serve(key: string, scope: string, title: string): void {
  api.on(`GET /projects/${key}/tasks?scope=${scope}`, (_c, res: ServerResponse) => {
    const answer = () => {
      const status = statuses.get(key) ?? 200;
      if (status !== 200) return json(res, status, { code: 'error', message: 'No.' });
      json(res, 200, { tasks: [{ id: `${key}-t`, number: 1, title, sub_project_id: scope === 'all' ? null : scope }], sub_projects: [] });
    };
    if (hold) hold(answer);
    else answer();
  });
}

beforeEach(() => {
  api.calls.length = 0;
  statuses = new Map();
  hold = null;
  serve('one', 'all', 'first');
  serve('two', 'sp-a', 'a');
  serve('two', 'sp-b', 'b');
});
afterEach(() => {
  for (const sync of started.splice(0)) sync.stop();
});

function start(workspaces = [W1, W2]) {
  const events = new EventTarget();
  const store = inProcessTaskStore(events);
  const clock = new ManualClock();
  const registry = new SyncStatusRegistry({ events: new EventTarget(), online: () => true, newId: () => 'incident' });
  const cleared: unknown[] = [];
  events.addEventListener(TASKS_CLEARED_EVENT, (e) => cleared.push((e as CustomEvent).detail));
  const sync = startTaskSync({
    account: ME,
    workspaces,
    store,
    base: api.origin,
    token: async () => 'tok',
    registry,
    timers: clock,
    online: () => true,
    signals: () => () => undefined,
  });
  started.push(sync);
  const tick = async (ms = TASK_TICK_MS) => {
    clock.advance(ms);
    await sync.idle();
  };
  return { sync, store, clock, registry, cleared, tick };
}

const titles = async (store: TaskStore, project: string, scope: string) => (await store.read(ME, project, scope))?.tasks.map((t) => t.title) ?? null;
const fetchesOf = (key: string) => api.calls.filter((c) => c.path.startsWith(`/projects/${key}/`)).length;

describe('task sync', () => {
  it('syncs every scope of every workspace and reports the tasks domain', async () => {
    const { sync, store, registry, clock } = start();
    await sync.idle();
    expect(await titles(store, 'w1', 'all')).toEqual(['first']);
    expect(await titles(store, 'w2', 'sp-b')).toEqual(['b']);
    expect(registry.entryOf(ME, 'tasks')).toEqual({ pending: 0, busy: false, failed: false, lastSynced: clock.now() });
  });

  it('fetches again after a task change raced with the fetch, and keeps the change until then', async () => {
    let release: (() => void) | null = null;
    hold = (answer) => (release = answer);
    const { sync, store, tick } = start([W1]);
    while (!release) await new Promise((r) => setTimeout(r, 5));
    sync.receive({ type: 'task.changed', project_id: 'w1', task: { id: 'one-t', number: 1, title: 'changed live', sub_project_id: null } });
    hold = null;
    (release as () => void)();
    await sync.idle();
    expect(fetchesOf('one')).toBe(1);
    await tick();
    expect(fetchesOf('one')).toBe(2);
    expect(await titles(store, 'w1', 'all')).toEqual(['first']);
  });

  it('drops a workspace the service refuses without retrying it; retries others after 30 seconds', async () => {
    const { sync, store, registry, tick } = start();
    await sync.idle();
    statuses.set('one', 404);
    statuses.set('two', 500);
    sync.receive({ type: 'tasks.reload', project_id: 'w1' });
    sync.receive({ type: 'stages.changed', project_id: 'w2' });
    await tick();
    await tick();
    expect(await store.read(ME, 'w1', 'all')).toBeNull();
    expect(registry.entryOf(ME, 'tasks').failed).toBe(true);
    const [one, two] = [fetchesOf('one'), fetchesOf('two')];
    await tick(TASK_FAILURE_DELAY_MS - 2 * TASK_TICK_MS);
    expect([fetchesOf('one'), fetchesOf('two')]).toEqual([one, two]);
    statuses.delete('two');
    await tick(3 * TASK_TICK_MS);
    expect(fetchesOf('one')).toBe(one);
    expect(fetchesOf('two')).toBe(two + 2);
    expect(registry.entryOf(ME, 'tasks').failed).toBe(false);
  });

  it('clears and fetches again a workspace whose access changed, and applies deletions', async () => {
    const { sync, store, cleared } = start();
    await sync.idle();
    sync.receive({ type: 'task.deleted', project_id: 'w2', task_id: 'two-t' });
    await expect.poll(() => titles(store, 'w2', 'sp-a')).toEqual([]);
    sync.receive({ type: 'space.access_changed', project_id: 'w2' });
    await expect.poll(() => cleared.length).toBe(1);
    expect(cleared[0]).toEqual({ account: ME, project: 'w2', reason: 'access-changed' });
    // The scopes go back into the queue once the store has been cleared.
    await expect.poll(() => titles(store, 'w2', 'sp-a')).toEqual(['a']);
    expect(await titles(store, 'w1', 'all')).toEqual(['first']);
  });
});
