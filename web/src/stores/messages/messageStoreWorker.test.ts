// The message store worker's logic against fake-indexeddb (no IndexedDB in Node) and a real HTTP
// server on loopback for the sync steps.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import type { ServerResponse } from 'node:http';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiServer } from '../../service/testing/apiServer';
import { keyText, requestResult } from '../idb';
import { message, range } from '../testing/messages';
import { CHAT_LISTS_DB, LEGACY_CONVERSATIONS_DB, MESSAGE_STORE_DB } from './database';
import { createMessageStoreWorker, type MessageStoreWorker } from './messageStoreWorker';

const ME = 'me-user';
let api: ApiServer;
let factory: IDBFactory;
let worker: MessageStoreWorker;
let nextId = 1;

beforeAll(async () => {
  api = await startApiServer();
});
afterAll(() => api.close());
beforeEach(() => {
  api.calls.length = 0;
  factory = new IDBFactory();
  worker = createMessageStoreWorker({ indexedDB: factory, fetch: (url, init) => fetch(url, init) });
});

async function ask(op: string, fields: Record<string, unknown> = {}): Promise<unknown> {
  const id = nextId++;
  const reply = await worker.handle({ id, op, account: ME, ...fields });
  expect(reply.id).toBe(id);
  return reply.result;
}

const seqsOf = (result: unknown) => (result as { messages: { seq: number }[] }).messages.map((m) => m.seq);

async function threadRecord(cid: string): Promise<Record<string, unknown> | undefined> {
  const db = await requestResult(factory.open(MESSAGE_STORE_DB));
  try {
    return (await requestResult(db.transaction('threads').objectStore('threads').get(keyText(ME, cid)))) as Record<string, unknown> | undefined;
  } finally {
    db.close();
  }
}

/** Seeds an older database at its first version with one store and records. */
async function seedLegacy(name: string, store: string, records: object[]): Promise<void> {
  const request = factory.open(name, 1);
  request.onupgradeneeded = () => request.result.createObjectStore(store, { keyPath: 'key' });
  const db = await requestResult(request);
  const tx = db.transaction(store, 'readwrite');
  for (const record of records) tx.objectStore(store).put(record);
  await new Promise((resolve) => (tx.oncomplete = resolve));
  db.close();
}

describe('writing and reading', () => {
  it.each([
    ['a first write takes the caller’s hasMore', [], [[5, 6], true], { oldest: 5, hasMore: true }],
    ['a page above the stored oldest keeps the stored hasMore', [[[5, 6], true]], [[7, 8], false], { oldest: 5, hasMore: true }],
    ['a page reaching the stored oldest takes the caller’s hasMore', [[[5, 6], true]], [[3, 4, 5], false], { oldest: 3, hasMore: false }],
    ['an empty page keeps the stored hasMore', [[[5, 6], false]], [[], true], { oldest: 5, hasMore: false }],
  ] as const)('%s', async (_what, before, [seqs, hasMore], expected) => {
    for (const [earlier, more] of before) await ask('write', { cid: 'c', messages: earlier.map((s) => message('c', s)), hasMore: more });
    expect(await ask('write', { cid: 'c', messages: seqs.map((s) => message('c', s)), hasMore })).toEqual({ saved: true });
    expect(await threadRecord('c')).toMatchObject(expected);
    expect(await ask('read', { cid: 'c' })).toMatchObject({ hasMore: expected.hasMore });
  });

  it('stores only delivered messages of the conversation, without restricted attachments', async () => {
    const restricted = { id: 'a2', restricted: true };
    await ask('write', {
      cid: 'c',
      hasMore: false,
      messages: [
        message('c', 1, { attachments: [{ id: 'a1' }, restricted] }),
        { ...message('c', Number.MAX_SAFE_INTEGER, { id: 'pending' }), status: 'failed' },
        message('elsewhere', 2),
        message('c', 2.5),
        message('c', 3),
      ],
    });
    const read = (await ask('read', { cid: 'c' })) as { messages: { id: string; attachments: unknown[] }[] };
    expect(read.messages.map((m) => m.id)).toEqual(['m-c-1', 'm-c-3']);
    expect(read.messages[0]?.attachments).toEqual([{ id: 'a1' }]);
  });

  it('reads the newest 100 in order, and older pages of 50 below a seq', async () => {
    expect(await ask('read', { cid: 'c' })).toBeNull();
    await ask('write', { cid: 'c', messages: range(1, 130).map((s) => message('c', s)), hasMore: false });
    const newest = await ask('read', { cid: 'c' });
    expect(seqsOf(newest)).toEqual(range(31, 130));
    expect(newest).toMatchObject({ hasMore: true });
    const older = await ask('readBefore', { cid: 'c', beforeSeq: 31 });
    expect(seqsOf(older)).toEqual(range(1, 30));
    expect(older).toMatchObject({ hasMore: false });
    expect(seqsOf(await ask('readBefore', { cid: 'c', beforeSeq: 100 }))).toEqual(range(50, 99));
  });

  it('moves a conversation only the legacy database holds on first read, and clears old records', async () => {
    await seedLegacy(LEGACY_CONVERSATIONS_DB, 'recent', [
      { key: keyText(ME, 'old'), messages: [message('old', 4), message('old', 5)], hasMore: true },
      { key: keyText('someone-else', 'old'), messages: [message('old', 9)], hasMore: false },
    ]);
    await seedLegacy(CHAT_LISTS_DB, 'lists', [
      { key: keyText(ME, 'view'), account: ME, at: 1, snapshot: { conversations: [] } },
      { key: keyText('someone-else', 'view'), account: 'someone-else', at: 1, snapshot: { conversations: [] } },
    ]);
    const migrated = await ask('read', { cid: 'old' });
    expect(seqsOf(migrated)).toEqual([4, 5]);
    expect(migrated).toMatchObject({ hasMore: true });
    expect(await threadRecord('old')).toMatchObject({ oldest: 4 });

    expect(await ask('readList', { cid: 'view' })).toMatchObject({ account: ME, snapshot: { conversations: [] } });
    await ask('clearAccount');
    expect(await ask('read', { cid: 'old' })).toBeNull();
    expect(await ask('readList', { cid: 'view' })).toBeNull();
    expect(await worker.handle({ id: 0, op: 'readList', account: 'someone-else', cid: 'view' })).toMatchObject({ result: { account: 'someone-else' } });
    expect(await worker.handle({ id: 0, op: 'read', account: 'someone-else', cid: 'old' })).toMatchObject({ result: { messages: [{ seq: 9 }] } });
  });

  it('removes one conversation and leaves the others', async () => {
    await ask('write', { cid: 'a', messages: [message('a', 1)], hasMore: false });
    await ask('write', { cid: 'b', messages: [message('b', 1)], hasMore: false });
    await ask('remove', { cid: 'a' });
    expect(await ask('read', { cid: 'a' })).toBeNull();
    expect(seqsOf(await ask('read', { cid: 'b' }))).toEqual([1]);
  });

  it('answers null for malformed requests instead of failing', async () => {
    for (const request of [null, { id: 3 }, { id: 4, op: 'read', account: ME }, { id: 5, op: 'launch', account: ME, cid: 'c' }, { id: 6, op: 'readBefore', account: ME, cid: 'c', beforeSeq: 'x' }]) {
      expect((await worker.handle(request)).result).toBeNull();
    }
  });
});

describe('sync steps', () => {
  const access = () => ({ base: api.origin, token: 'token-1' });
  const sync = (cid: string) => ask('sync', { cid, ...access() });

  it('bootstraps through history pages and then follows deltas, reporting others’ delivered seq', async () => {
    api.on('GET /conversations/c/sync', (_call, res) => json(res, 200, { bootstrap: true, cursor: 'cur 1' }));
    api.on('GET /conversations/c/messages?after_seq=0&limit=100', (_call, res) =>
      json(res, 200, { messages: [message('c', 1), message('c', 2, { author_id: ME })], has_more: true }));
    api.on('GET /conversations/c/messages?after_seq=2&limit=100', (_call, res) => json(res, 200, { messages: [message('c', 3)], has_more: false }));
    api.on('GET /conversations/c/sync?cursor=cur%201', (_call, res) => json(res, 200, { messages: [message('c', 4, { author_id: ME })], cursor: 'cur 2', has_more: false }));

    expect(await sync('c')).toMatchObject({ saved: true, more: true, count: 2, deliveredSeq: 1 });
    expect(await threadRecord('c')).toMatchObject({ hasMore: true, sync: { cursor: 'cur 1', bootstrapping: true, afterSeq: 2 } });
    expect(await sync('c')).toMatchObject({ saved: true, more: true, count: 1, deliveredSeq: 3 });
    expect(await threadRecord('c')).toMatchObject({ hasMore: false, sync: { bootstrapping: false, afterSeq: 3 } });
    expect(await sync('c')).toMatchObject({ saved: true, more: false, count: 1, deliveredSeq: 0 });
    expect(await threadRecord('c')).toMatchObject({ sync: { cursor: 'cur 2' } });
    expect(seqsOf(await ask('read', { cid: 'c' }))).toEqual([1, 2, 3, 4]);
    expect(api.calls.every((call) => call.headers.authorization === 'Bearer token-1')).toBe(true);
  });

  it('starts over from a fresh baseline once when the cursor is refused with 400', async () => {
    await seedBaseline('c', 'stale');
    api.on('GET /conversations/c/sync?cursor=stale', (_call, res) => json(res, 400, { code: 'bad_request', message: 'Unknown cursor.' }));
    api.on('GET /conversations/c/sync', (_call, res) => json(res, 200, { bootstrap: true, cursor: 'fresh' }));
    api.on('GET /conversations/c/messages?after_seq=0&limit=100', (_call, res) => json(res, 200, { messages: [message('c', 8)], has_more: false }));
    expect(await sync('c')).toMatchObject({ saved: true, count: 1 });
    expect(await threadRecord('c')).toMatchObject({ sync: { cursor: 'fresh', bootstrapping: false, afterSeq: 8 } });

    // A second refusal in the same step is reported, not retried again.
    api.on('GET /conversations/c/sync', (_call, res) => json(res, 400, { code: 'bad_request', message: 'No.' }));
    await seedBaseline('c', 'stale');
    expect(await sync('c')).toEqual({ saved: false, status: 400 });
  });

  async function seedBaseline(cid: string, cursor: string) {
    await ask('write', { cid, messages: [], hasMore: false });
    const db = await requestResult(factory.open(MESSAGE_STORE_DB));
    const tx = db.transaction('threads', 'readwrite');
    const store = tx.objectStore('threads');
    const record = (await requestResult(store.get(keyText(ME, cid)))) as Record<string, unknown>;
    store.put({ ...record, sync: { cursor, bootstrapping: false, afterSeq: 1 } });
    await new Promise((resolve) => (tx.oncomplete = resolve));
    db.close();
  }

  it('answers cancelled and writes nothing when the conversation is removed while the step fetches', async () => {
    let answer: (() => void) | null = null;
    const asked = new Promise<void>((resolve) =>
      api.on('GET /conversations/c/sync', (_call, res: ServerResponse) => {
        answer = (): void => json(res, 200, { bootstrap: true, cursor: 'cur' });
        resolve();
      }));
    api.on('GET /conversations/c/messages?after_seq=0&limit=100', (_call, res) => json(res, 200, { messages: [message('c', 1)], has_more: false }));
    const step = sync('c');
    const second = sync('c'); // joins the running step
    await asked;
    await ask('remove', { cid: 'c' });
    answer!();
    expect(await step).toEqual({ cancelled: true });
    expect(await second).toEqual({ cancelled: true });
    expect(api.calls.filter((c) => c.path === '/conversations/c/sync')).toHaveLength(1);
    expect(await ask('read', { cid: 'c' })).toBeNull();
  });

  it.each([403, 404])('removes the conversation when the service answers %i', async (status) => {
    await ask('write', { cid: 'gone', messages: [message('gone', 1)], hasMore: false });
    api.on('GET /conversations/gone/sync', (_call, res) => json(res, status, { code: 'forbidden', message: 'No access.' }));
    expect(await sync('gone')).toEqual({ saved: false, status });
    expect(await ask('read', { cid: 'gone' })).toBeNull();
  });

  it.each<[string, object, () => void, number]>([
    ['no token', { token: null }, () => undefined, 0],
    ['a baseline without a cursor', {}, () => api.on('GET /conversations/c/sync', (_call, res) => json(res, 200, { bootstrap: true })), 0],
    ['a service failure', {}, () => api.on('GET /conversations/c/sync', (_call, res) => json(res, 503, { code: 'internal', message: 'Down.' })), 503],
  ])('reports %s as not saved', async (_what, override, route, status) => {
    route();
    expect(await ask('sync', { cid: 'c', ...access(), ...override })).toEqual({ saved: false, status });
    expect(await ask('read', { cid: 'c' })).toBeNull();
  });
});

describe('discovery', () => {
  it('collects the distinct conversation ids of every workspace and scope, incomplete when one fails', async () => {
    api.on('GET /projects/aaaa0001/conversations?scope=all', (_call, res) => json(res, 200, { conversations: [{ id: 'c1' }, { id: 'c2' }] }));
    api.on('GET /projects/bbbb0002/conversations?scope=s1', (_call, res) => json(res, 200, { conversations: [{ id: 'c2' }, { id: 'c3' }] }));
    api.on('GET /projects/bbbb0002/conversations?scope=s2', (_call, res) => json(res, 200, { unexpected: true }));
    const projects = [{ key: 'aaaa0001', scopes: ['all'] }, { key: 'bbbb0002', scopes: ['s1', 's2'] }];
    const result = (await ask('discover', { base: api.origin, token: 't', projects })) as { ids: string[]; complete: boolean };
    expect(result.ids.sort()).toEqual(['c1', 'c2', 'c3']);
    expect(result.complete).toBe(false);

    api.on('GET /projects/bbbb0002/conversations?scope=s2', (_call, res) => json(res, 200, { conversations: [] }));
    expect(await ask('discover', { base: api.origin, token: 't', projects })).toMatchObject({ complete: true });
  });
});
