// The task store worker's logic against fake-indexeddb and a real HTTP server on loopback.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import type { ServerResponse } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiServer } from '../../service/testing/apiServer';
import type { TaskStoreNotice } from './protocol';
import { createTaskStoreWorker, type TaskStoreWorker } from './taskStoreWorker';
import type { Task } from './taskTypes';

const ME = 'me-user';
const WS = 'ws-1';
const KEY = 'acme';
let api: ApiServer;
let worker: TaskStoreWorker;
let notices: TaskStoreNotice[];
let clock: number;
let nextId = 1;

const task = (id: string, extra: Partial<Task> = {}): Task => ({ id, number: Number(id.replace(/\D/g, '')) || 1, title: id, sub_project_id: null, ...extra });
const list = (tasks: Task[], extra: Record<string, unknown> = {}) => ({ tasks, stages: [{ id: 's1', is_done: false }], sub_projects: [{ id: 'sp' }], ...extra });

beforeAll(async () => {
  api = await startApiServer();
});
afterAll(() => api.close());
beforeEach(() => {
  api.calls.length = 0;
  notices = [];
  clock = 1_000;
  worker = createTaskStoreWorker({
    indexedDB: new IDBFactory(),
    fetch: (url, init) => fetch(url, init),
    notify: (n) => notices.push(n),
    now: () => clock,
  });
});

async function ask(op: string, fields: Record<string, unknown> = {}): Promise<unknown> {
  const id = nextId++;
  const reply = await worker.handle({ id, op, account: ME, project: WS, ...fields });
  expect(reply.id).toBe(id);
  return reply.value;
}

const fetchScope = (scope: string) => ask('fetch', { scope, base: api.origin, token: 'tok', projectKey: KEY });
const idsOf = (value: unknown) => (value as { tasks: Task[] }).tasks.map((t) => t.id).sort();
const serve = (scope: string, body: unknown, status = 200) => api.on(`GET /projects/${KEY}/tasks?scope=${scope}`, (_c, res) => json(res, status, body));

describe('task store worker', () => {
  it('stores what it fetched, keeps the list data, drops archived and vanished tasks', async () => {
    serve('all', list([task('t1'), task('t2'), task('t3', { archived_at: '2026-01-01T00:00:00Z' })], { people: [{ user_id: 'u', name: 'U' }] }));
    expect(await fetchScope('all')).toBe('ok');
    expect(api.calls[0]?.headers.authorization).toBe('Bearer tok');
    const stored = (await ask('read', { scope: 'all' })) as Record<string, unknown>;
    expect(idsOf(stored)).toEqual(['t1', 't2']);
    expect(stored.people).toEqual([{ user_id: 'u', name: 'U' }]);
    expect(notices).toContainEqual({ changed: true, account: ME, project: WS, scope: 'all' });

    serve('all', list([task('t2', { title: 'renamed' })]));
    expect(await fetchScope('all')).toBe('ok');
    const again = (await ask('read', { scope: 'all' })) as { tasks: Task[] };
    expect(again.tasks).toEqual([task('t2', { title: 'renamed' })]);
    expect(await ask('read', { scope: 'main', project: 'other-ws' })).toBeNull();
  });

  it('answers retry when a change arrives during the fetch, and ok on the next fetch', async () => {
    let release: (() => void) | null = null;
    api.on(`GET /projects/${KEY}/tasks?scope=all`, (_c, res: ServerResponse) => {
      release = () => json(res, 200, list([task('t1', { title: 'old' })]));
    });
    const fetching = fetchScope('all');
    while (!release) await new Promise((r) => setTimeout(r, 5));
    await ask('change', { task: task('t1', { title: 'new' }) });
    (release as () => void)();
    expect(await fetching).toBe('retry');
    expect(await ask('read', { scope: 'all' })).toBeNull();

    serve('all', list([task('t1', { title: 'newest' })]));
    expect(await fetchScope('all')).toBe('ok');
    expect(((await ask('read', { scope: 'all' })) as { tasks: Task[] }).tasks[0]?.title).toBe('newest');
  });

  it('reads a Space from the newer of its own record and the all record', async () => {
    serve('sp', list([task('t1', { sub_project_id: 'sp' })]));
    serve('all', list([task('t1', { sub_project_id: 'sp' }), task('t2', { sub_project_id: 'sp' }), task('t3')]));
    await fetchScope('sp');
    clock = 2_000;
    await fetchScope('all');
    expect(idsOf(await ask('read', { scope: 'sp' }))).toEqual(['t1', 't2']);
    expect(idsOf(await ask('read', { scope: 'main' }))).toEqual(['t3']);

    clock = 3_000;
    serve('sp', list([task('t9', { sub_project_id: 'sp' })]));
    await fetchScope('sp');
    expect(idsOf(await ask('read', { scope: 'sp' }))).toEqual(['t9']);

    // An all copy that does not list the Space says nothing about it.
    clock = 4_000;
    serve('all', list([task('t1', { sub_project_id: 'sp2' })], { sub_projects: [] }));
    await fetchScope('all');
    expect(await ask('read', { scope: 'sp2' })).toBeNull();
  });

  it('applies changes to every stored scope: moves between scopes, deletes subtasks and depends_on', async () => {
    serve('all', list([task('p1'), task('c1', { parent_id: 'p1' }), task('t2', { depends_on: ['p1', 'x'] }), task('g1', { parent_id: 'c1' })]));
    serve('main', list([task('p1'), task('c1', { parent_id: 'p1' }), task('t2', { depends_on: ['p1'] })]));
    await fetchScope('all');
    clock = 2_000; // the scopes' own records are newer than all
    await fetchScope('main');
    await ask('write', { scope: 'sp', data: list([]) });

    await ask('change', { task: task('t2', { sub_project_id: 'sp', depends_on: ['p1', 'x'] }) });
    expect(idsOf(await ask('read', { scope: 'sp' }))).toEqual(['t2']);
    expect(idsOf(await ask('read', { scope: 'main' }))).toEqual(['c1', 'p1']);

    await ask('change', { taskId: 'p1' });
    expect(notices.at(-1)).toEqual({ changed: true, account: ME, project: WS });
    const all = (await ask('read', { scope: 'all' })) as { tasks: Task[] };
    // Direct subtasks go; a grandchild stays until its own deletion arrives.
    expect(all.tasks.map((t) => t.id).sort()).toEqual(['g1', 't2']);
    expect(all.tasks.find((t) => t.id === 't2')?.depends_on).toEqual(['x']);
    expect(((await ask('read', { scope: 'sp' })) as { tasks: Task[] }).tasks[0]?.depends_on).toEqual(['x']);
  });

  it('clears the workspace on 403 or 404 and answers denied; other failures answer null', async () => {
    serve('all', list([task('t1')]));
    await fetchScope('all');
    await worker.handle({ id: 0, op: 'write', account: ME, project: 'ws-2', scope: 'all', data: list([task('k')]) });
    for (const status of [404, 403]) {
      serve('all', { code: 'not_found', message: 'gone' }, status);
      expect(await fetchScope('all')).toBe('denied');
      expect(await ask('read', { scope: 'all' })).toBeNull();
    }
    expect(notices).toContainEqual({ cleared: true, account: ME, project: WS, reason: 'denied' });
    expect(idsOf(await ask('read', { scope: 'all', project: 'ws-2' }))).toEqual(['k']);

    serve('all', { code: 'boom', message: 'boom' }, 500);
    expect(await fetchScope('all')).toBeNull();
  });

  it('drops a write that was asked before a clear, and refuses requests missing their fields', async () => {
    const write = worker.handle({ id: 1, op: 'write', account: ME, project: WS, scope: 'all', data: list([task('t1')]) });
    const clear = worker.handle({ id: 2, op: 'clear', account: ME, reason: 'signed-out' });
    expect((await write).value).toBe(false);
    await clear;
    expect(notices).toEqual([{ cleared: true, account: ME, reason: 'signed-out' }]);
    expect(await ask('read', { scope: 'all' })).toBeNull();
    expect(await ask('fetch', { scope: 'all', base: api.origin, token: 'tok' })).toBeNull();
    expect(await ask('change', { task: { title: 'no id' } })).toBeNull();
    expect((await worker.handle('nonsense')).value).toBeNull();
  });
});
