// The page side of the task store in front of the worker logic (run in this thread over
// fake-indexeddb), against a real HTTP server on loopback.
import 'fake-indexeddb/auto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiServer } from '../../service/testing/apiServer';
import { ServiceError } from '../../service/serviceError';
import { inProcessTaskStore } from '../testing/taskStore';
import { createTaskStore, SIGN_IN_AGAIN, TASK_SYNC_WAITING, TASKS_CLEARED_EVENT, TASKS_GONE, TASKS_STORED_EVENT } from './taskStoreClient';

let api: ApiServer;
beforeAll(async () => {
  api = await startApiServer();
});
afterAll(() => api.close());

function setup() {
  const events = new EventTarget();
  const seen: { type: string; detail: unknown }[] = [];
  for (const type of [TASKS_STORED_EVENT, TASKS_CLEARED_EVENT]) {
    events.addEventListener(type, (e) => seen.push({ type, detail: (e as CustomEvent).detail }));
  }
  return { store: inProcessTaskStore(events), seen };
}

const target = (projectKey: string) => ({ account: 'me', project: `ws-${projectKey}`, scope: 'all', projectKey });
const access = () => ({ base: api.origin, token: 'tok' });

describe('page-side task store', () => {
  it('refreshes through the worker, turns notices into window events, and shares one identical sync', async () => {
    let answered = 0;
    api.on('GET /projects/a/tasks?scope=all', (_c, res) => {
      answered += 1;
      json(res, 200, { tasks: [{ id: 't1', number: 1, title: 'One', sub_project_id: null }], stages: [] });
    });
    const { store, seen } = setup();
    const [first, second] = [store.sync(target('a'), access()), store.sync(target('a'), access())];
    expect(await first).toBe(true);
    expect(await second).toBe(true);
    expect(answered).toBe(1);
    const list = await store.refresh(target('a'), access());
    expect(list?.tasks.map((t) => t.title)).toEqual(['One']);
    expect(seen[0]).toEqual({ type: TASKS_STORED_EVENT, detail: { account: 'me', project: 'ws-a', scope: 'all' } });
  });

  it('rejects a refused list with a 403 service error, a failed one with the waiting sentence, no token with sign in again', async () => {
    api.on('GET /projects/gone/tasks?scope=all', (_c, res) => json(res, 404, { code: 'not_found', message: 'no' }));
    api.on('GET /projects/down/tasks?scope=all', (_c, res) => json(res, 502, { code: 'bad_gateway', message: 'no' }));
    const { store, seen } = setup();
    const denied = await store.sync(target('gone'), access()).catch((e: unknown) => e);
    expect(denied).toBeInstanceOf(ServiceError);
    expect(denied).toMatchObject({ status: 403, code: 'forbidden', message: TASKS_GONE });
    expect(seen).toContainEqual({ type: TASKS_CLEARED_EVENT, detail: { account: 'me', project: 'ws-gone', reason: 'denied' } });
    await expect(store.sync(target('down'), access())).rejects.toThrow(TASK_SYNC_WAITING);
    await expect(store.sync(target('down'), { base: api.origin, token: null })).rejects.toThrow(SIGN_IN_AGAIN);
  });

  it('announces a clear at once and answers null to a read that began before it', async () => {
    const { store, seen } = setup();
    await store.write('me', 'ws-x', 'all', { tasks: [{ id: 't', number: 1, title: 'T' }] });
    const reading = store.read('me', 'ws-x', 'all');
    const clearing = store.clear('me', 'signed-out');
    expect(seen.at(-1)).toEqual({ type: TASKS_CLEARED_EVENT, detail: { account: 'me', reason: 'signed-out' } });
    expect(await reading).toBeNull();
    await clearing;
    expect(await store.read('me', 'ws-x', 'all')).toBeNull();
  });

  it('answers null everywhere without workers', async () => {
    const store = createTaskStore({ createWorker: () => null, events: new EventTarget() });
    expect(await store.read('me', 'ws', 'all')).toBeNull();
    expect(await store.write('me', 'ws', 'all', { tasks: [] })).toBe(false);
  });
});
