// A task view's list against the real task store (worker logic in this thread over
// fake-indexeddb) and a real HTTP service stand-in on loopback; the task operations are a
// scripted stand-in so each answer comes when the test says.
import 'fake-indexeddb/auto';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiServer } from '../service/testing/apiServer';
import { ServiceError } from '../service/serviceError';
import type { TaskApi } from '../service/taskCalls';
import { inProcessTaskStore } from '../stores/testing/taskStore';
import { TASKS_GONE, type TaskStore } from '../stores/taskStore/taskStoreClient';
import type { Task } from '../stores/taskStore/taskTypes';
import { ACCESS_UNVERIFIED, CONTEXT_CHANGED, TaskListModel } from './taskListModel';

const ID = { account: 'me', project: 'w1', projectKey: 'one', scope: 'all' };
const NOW = new Date('2026-12-15T10:00:00Z');
const t = (id: string, extra: Partial<Task> = {}): Task => ({ id, number: 1, title: id, sub_project_id: null, stage_id: 'todo', position: 1, ...extra });
const STAGES = [{ id: 'todo', is_done: false }, { id: 'done', is_done: true }];

let api: ApiServer;
let served: { status: number; tasks: Task[] };
/** While set, the next list answer waits for the test to call it. */
let held: (() => void) | null | 'hold';
beforeAll(async () => {
  api = await startApiServer();
  api.on('GET /projects/one/tasks?scope=all', (_c, res) => {
    const answer = () =>
      served.status === 200 ? json(res, 200, { tasks: served.tasks, stages: STAGES }) : json(res, served.status, { code: 'not_found', message: 'No.' });
    if (held === 'hold') held = answer;
    else answer();
  });
});
afterAll(() => api.close());
beforeEach(() => {
  served = { status: 200, tasks: [t('a'), t('b', { position: 2 })] };
  held = null;
});

function scriptedApi() {
  const calls: unknown[][] = [];
  let next: () => Promise<unknown> = () => Promise.reject(new Error('no answer scripted'));
  const answer = (...call: unknown[]) => {
    calls.push(call);
    return next();
  };
  const taskApi = {
    create: answer,
    update: answer,
    move: answer,
    moveScope: answer,
    archive: answer,
    remove: answer,
  } as unknown as TaskApi;
  return { taskApi, calls, answerWith: (make: () => Promise<unknown>) => (next = make) };
}

function open(store?: TaskStore) {
  const events = new EventTarget();
  const tasks = store ?? inProcessTaskStore(events);
  const scripted = scriptedApi();
  const model = new TaskListModel(ID, {
    store: tasks,
    api: scripted.taskApi,
    access: async () => ({ base: api.origin, token: 'tok' }),
    events,
    now: () => NOW,
  });
  return { model, store: tasks, events, ...scripted };
}

const ids = (model: TaskListModel) => model.snapshot().list?.tasks.map((x) => x.id).sort();

describe('task list', () => {
  it('shows the stored copy before the refresh answers, then follows realtime changes into the store', async () => {
    const first = open();
    await first.model.load();
    expect(ids(first.model)).toEqual(['a', 'b']);

    served = { status: 200, tasks: [t('a'), t('b'), t('c', { parent_id: 'a' }), t('d', { depends_on: ['a'] })] };
    const { model, store } = open(first.store);
    held = 'hold';
    const loading = model.load();
    await expect.poll(() => ids(model)).toEqual(['a', 'b']); // the stored copy
    await expect.poll(() => typeof held).toBe('function');
    (held as unknown as () => void)();
    await loading;
    expect(ids(model)).toEqual(['a', 'b', 'c', 'd']);

    model.receive({ type: 'task.changed', project_id: 'w1', task: t('e', { title: 'live' }) });
    model.receive({ type: 'task.changed', project_id: 'other', task: t('x') });
    model.receive({ type: 'task.deleted', project_id: 'w1', task_id: 'a' });
    expect(ids(model)).toEqual(['b', 'd', 'e']);
    expect(model.snapshot().list?.tasks.find((x) => x.id === 'd')?.depends_on).toEqual([]);
    await expect.poll(async () => (await store.read('me', 'w1', 'all'))?.tasks.map((x) => x.id).sort()).toEqual(['b', 'd', 'e']);
  });

  it('moves a card at once, keeps the answer, and reloads after a refused move', async () => {
    const { model, answerWith, calls } = open();
    await model.load();
    let settle: (task: Task) => void = () => undefined;
    answerWith(() => new Promise((resolve) => (settle = resolve)));
    const moving = model.move('b', 'done', null);
    expect(model.snapshot().list?.tasks.find((x) => x.id === 'b')).toMatchObject({ stage_id: 'done', position: 1, completed_at: NOW.toISOString() });
    expect(calls.at(-1)).toEqual(['b', 'done', null]);
    settle(t('b', { stage_id: 'done', position: 1000, completed_at: 'service time' }));
    await moving;
    expect(model.snapshot().list?.tasks.find((x) => x.id === 'b')).toMatchObject({ position: 1000, completed_at: 'service time' });

    answerWith(() => Promise.reject(new ServiceError(409, 'conflict', 'That stage is gone.')));
    await expect(model.move('a', 'done', 'b')).rejects.toThrow('That stage is gone.');
    await expect.poll(() => model.snapshot().list?.tasks.find((x) => x.id === 'a')?.stage_id).toBe('todo');
  });

  it('creates in the Space of a Space scope, else where the fields say', async () => {
    const { model, answerWith, calls } = open();
    await model.load();
    answerWith(async () => t('n', { title: 'new' }));
    await model.create({ title: 'new' });
    await model.create({ title: 'new', sub_project_id: 'sp' });
    expect(calls).toEqual([
      ['one', 'all', { title: 'new', sub_project_id: null }],
      ['one', 'all', { title: 'new', sub_project_id: 'sp' }],
    ]);
    expect(ids(model)).toContain('n');
  });

  it('empties a refused list, clears the stored copy and refuses edits until access is back', async () => {
    const { model, store } = open();
    await model.load();
    served = { status: 404, tasks: [] };
    await model.refresh();
    expect(model.snapshot()).toMatchObject({ denied: true, error: TASKS_GONE, list: { tasks: [] } });
    expect(await store.read('me', 'w1', 'all')).toBeNull();
    await expect(model.update('a', { title: 'x' })).rejects.toMatchObject({ status: 403, code: 'task_access_unverified', message: ACCESS_UNVERIFIED });

    served = { status: 200, tasks: [t('a')] };
    model.receive({ type: 'connected' });
    await expect.poll(() => model.snapshot().denied).toBe(false);
    model.dispose();
    await expect(model.remove('a')).rejects.toMatchObject({ status: 409, code: 'task_context_changed', message: CONTEXT_CHANGED });
  });

  it('reloads when the store is cleared for changed access, and asks to check again otherwise', async () => {
    const { model, store } = open();
    await model.load();
    served = { status: 200, tasks: [t('z')] };
    await store.clear('me', 'access-changed', 'w1');
    await expect.poll(() => ids(model)).toEqual(['z']);
    expect(model.snapshot().denied).toBe(false);
    await store.clear('me', 'signed-out');
    expect(model.snapshot()).toMatchObject({ denied: true, error: 'Task access needs to be checked again.', list: { tasks: [] } });
  });
});
