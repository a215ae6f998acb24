// The page side of the message store: the memory cache, and the client in front of the worker
// logic (run in this thread over fake-indexeddb, since Node has neither workers nor IndexedDB).
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { inProcessWorker, type InProcessWorker } from '../testing/inProcessWorker';
import { message, range } from '../testing/messages';
import { CACHE_CONVERSATIONS, CACHE_MESSAGES, ConversationCache } from './memoryCache';
import { createMessageStore, STORE_REQUEST_TIMEOUT_MS, SYNC_REQUEST_TIMEOUT_MS } from './messageStoreClient';
import { createMessageStoreWorker } from './messageStoreWorker';

const ME = 'me-user';

function workingWorker(): InProcessWorker {
  const logic = createMessageStoreWorker({ indexedDB: new IDBFactory(), fetch: () => Promise.reject(new Error('offline in this test')) });
  return inProcessWorker((request) => logic.handle(request));
}

afterEach(() => vi.useRealTimers());

describe('memory cache', () => {
  it('keeps the 90 most recently used conversations and the newest 100 messages of each', () => {
    const cache = new ConversationCache();
    for (let i = 0; i < CACHE_CONVERSATIONS; i++) cache.set(ME, `c${i}`, { messages: [], hasMore: false });
    expect(cache.get(ME, 'c0')).not.toBeNull(); // touched: now the most recent
    cache.set(ME, 'new', { messages: range(1, 150).map((s) => message('new', s)), hasMore: false });
    expect(cache.size).toBe(CACHE_CONVERSATIONS);
    expect(cache.get(ME, 'c1')).toBeNull();
    expect(cache.get(ME, 'c0')).not.toBeNull();
    const kept = cache.get(ME, 'new')!.messages.map((m) => m.seq);
    expect(kept).toHaveLength(CACHE_MESSAGES);
    expect(kept[0]).toBe(51);
  });
});

describe('page-side message store', () => {
  it('writes through to the worker, reads back after the memory copy is gone, and drops pending messages', async () => {
    const worker = workingWorker();
    const store = createMessageStore(() => worker);
    const pending = { ...message('c', Number.MAX_SAFE_INTEGER, { id: 'p' }), status: 'sending' as const };
    expect(await store.write(ME, 'c', [message('c', 2), pending, message('c', 1)], false)).toBe(true);
    expect((await store.read(ME, 'c'))?.messages.map((m) => m.id)).toEqual(['m-c-1', 'm-c-2']);
    expect(await store.upsert(ME, 'c', [message('c', 3)])).toBe(true); // drops the memory copy
    expect(await store.read(ME, 'c')).toEqual({ messages: [message('c', 1), message('c', 2), message('c', 3)], hasMore: false });
  });

  it('returns the write’s memory copy to a read that was waiting, and nothing after the account was cleared', async () => {
    const worker = workingWorker();
    const store = createMessageStore(() => worker);
    await store.write(ME, 'c', [message('c', 1)], false);
    await store.remove(ME, 'c');
    await store.write(ME, 'c', [message('c', 1)], false);
    await store.upsert(ME, 'c', []); // leaves the stored copy only

    const waiting = store.read(ME, 'c');
    await store.write(ME, 'c', [message('c', 1), message('c', 2)], false);
    expect((await waiting)?.messages.map((m) => m.seq)).toEqual([1, 2]);

    await store.upsert(ME, 'c', []);
    const beforeRemove = store.read(ME, 'c');
    void store.remove(ME, 'c');
    expect(await beforeRemove).toBeNull();

    await store.write(ME, 'c', [message('c', 1)], false);
    await store.upsert(ME, 'c', []);
    const late = store.read(ME, 'c');
    void store.clearAccount(ME);
    expect(await late).toBeNull();
  });

  it.each([
    ['no workers on this page', () => null],
    ['a worker that cannot start', () => { throw new Error('Workers are disabled.'); }],
  ])('resolves every request to null with %s', async (_what, factory) => {
    const store = createMessageStore(factory);
    expect(await store.read(ME, 'c')).toBeNull();
    expect(await store.write(ME, 'c', [message('c', 1)], false)).toBe(false);
    expect(await store.page(ME, 'c', { base: 'http://127.0.0.1:1', token: 't' })).toBeNull();
  });

  it('resolves to null when the worker stays silent past the time limit', async () => {
    vi.useFakeTimers();
    const store = createMessageStore(() => inProcessWorker(null));
    const read = store.readBefore(ME, 'c', 10);
    const step = store.page(ME, 'c', { base: 'http://127.0.0.1:1', token: 't' });
    let stepDone = false;
    void step.then(() => (stepDone = true));
    await vi.advanceTimersByTimeAsync(STORE_REQUEST_TIMEOUT_MS);
    expect(await read).toBeNull();
    expect(stepDone).toBe(false); // sync steps may take up to a minute
    await vi.advanceTimersByTimeAsync(SYNC_REQUEST_TIMEOUT_MS - STORE_REQUEST_TIMEOUT_MS);
    expect(await step).toBeNull();
  });

  it('answers null to every waiting request when the worker fails, then starts a new worker', async () => {
    const silent = inProcessWorker(null);
    const working = workingWorker();
    const workers = [silent, working];
    const store = createMessageStore(() => workers.shift() ?? null);
    const waiting = [store.read(ME, 'a'), store.readList(ME, 'view')];
    silent.crash();
    expect(await Promise.all(waiting)).toEqual([null, null]);
    expect(silent.terminated).toBe(true);
    expect(await store.write(ME, 'a', [message('a', 1)], false)).toBe(true);
    expect(working.received).toHaveLength(1);
  });
});
