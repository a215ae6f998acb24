// Background chat sync against the real message store (its worker logic in this thread over
// fake-indexeddb, since Node has neither workers nor IndexedDB) and a real HTTP service stand-in on
// loopback. Node has no navigator.locks either: tabs share an in-memory lock manager with the same
// request semantics (the browser's own lock is exercised by the end-to-end test of the chat road).
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import type { ServerResponse } from 'node:http';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { json, startApiServer, type ApiCall, type ApiServer } from '../../service/testing/apiServer';
import { createMessageStore, type MessageStore } from '../messages/messageStoreClient';
import { createMessageStoreWorker } from '../messages/messageStoreWorker';
import { createOutbox, type Outbox } from '../outbox/outboxClient';
import { createOutboxWorker } from '../outbox/outboxWorker';
import { inProcessWorker } from '../testing/inProcessWorker';
import { message } from '../testing/messages';
import { startChatSync, type ChatSync, type MessagesStoredDetail } from './chatSync';
import { lockRunner } from './locks';
import { SyncStatusRegistry } from './syncStatus';
import { ManualClock } from './testing/manualClock';
import { MemoryLockManager } from './testing/memoryLocks';

const ME = 'me-user';
const WORKSPACE = { id: 'w1', key: '1a2b3c4d', scopes: ['all'] };

let api: ApiServer;
let factory: IDBFactory;
let locks: MemoryLockManager;
/** Conversations the service lists, and how each answers its sync requests. */
let listed: string[];
let answers: Map<string, number>;
const started: ChatSync[] = [];

beforeAll(async () => {
  api = await startApiServer();
});
afterAll(() => api.close());

function serveConversation(cid: string, seqs: number[]): void {
  const gate = (res: ServerResponse, body: unknown) => {
    const status = answers.get(cid) ?? 200;
    if (status === 200) json(res, 200, body);
    else json(res, status, { code: 'error', message: 'No.' });
  };
  api.on(`GET /conversations/${cid}/sync`, (_call, res) => gate(res, { bootstrap: true, cursor: `${cid}-1` }));
  api.on(`GET /conversations/${cid}/messages?after_seq=0&limit=100`, (_call, res) =>
    gate(res, { messages: seqs.map((s) => message(cid, s, { author_id: s === 3 ? ME : 'other-user' })), has_more: false }),
  );
  api.on(`GET /conversations/${cid}/sync?cursor=${cid}-1`, (_call, res) => gate(res, { messages: [], cursor: `${cid}-1`, has_more: false }));
}

beforeEach(() => {
  api.calls.length = 0;
  factory = new IDBFactory();
  locks = new MemoryLockManager();
  listed = ['c1', 'c2'];
  answers = new Map();
  api.on(`GET /projects/${WORKSPACE.key}/conversations?scope=all`, (_call, res) => json(res, 200, { conversations: listed.map((id) => ({ id })) }));
  for (const cid of ['c1', 'c2', 'gone']) serveConversation(cid, [1, 2, 3]);
});

afterEach(() => {
  for (const sync of started.splice(0)) sync.stop();
});

interface Tab {
  sync: ChatSync;
  store: MessageStore;
  registry: SyncStatusRegistry;
  clock: ManualClock;
  stored: MessagesStoredDetail[];
  delivered: [string, number][];
  wake: { focus(): void; online(): void };
  /** Runs whatever the next tick triggers, to its end. */
  tick(ms?: number): Promise<void>;
}

function openTab(token = 'token-a', store = pageStore(), outbox = pageOutbox()): Tab {
  const clock = new ManualClock();
  const registry = new SyncStatusRegistry({ events: new EventTarget(), online: () => true, newId: (() => { let n = 0; return () => `incident-${++n}`; })() });
  const stored: MessagesStoredDetail[] = [];
  const delivered: [string, number][] = [];
  let wake = { focus: () => undefined, online: () => undefined } as Tab['wake'];
  const sync = startChatSync({
    account: ME,
    workspaces: [WORKSPACE],
    store,
    outbox,
    base: api.origin,
    token: async () => token,
    postDelivered: async (cid, seq) => void delivered.push([cid, seq]),
    stored: (detail) => stored.push(detail),
    registry,
    locks: lockRunner(locks),
    timers: clock,
    online: () => true,
    signals: (handlers) => {
      wake = handlers;
      return () => undefined;
    },
  });
  started.push(sync);
  return {
    sync,
    store,
    registry,
    clock,
    stored,
    delivered,
    get wake() {
      return wake;
    },
    async tick(ms = 1_000) {
      clock.advance(ms);
      await sync.idle();
    },
  };
}

function pageOutbox(): Outbox {
  const logic = createOutboxWorker(factory);
  return createOutbox(() => inProcessWorker((request) => logic.handle(request)), null);
}

function pageStore(): MessageStore {
  const logic = createMessageStoreWorker({ indexedDB: factory, fetch: (url, init) => fetch(url, init) });
  return createMessageStore(() => inProcessWorker((request) => logic.handle(request)));
}

const conversationCalls = (cid: string, calls: ApiCall[] = api.calls) => calls.filter((c) => c.path.startsWith(`/conversations/${cid}/`));
const withToken = (token: string) => api.calls.filter((c) => c.headers.authorization === `Bearer ${token}`);

describe('chat sync runs', () => {
  it('downloads discovered conversations, hands new messages to open views, marks them delivered and lets the outbox go of the user’s own', async () => {
    const outbox = pageOutbox();
    await outbox.save(ME, { ...message('c1', Number.MAX_SAFE_INTEGER, { id: 'm-c1-3', author_id: ME }), status: 'failed' });
    const tab = openTab('token-a', pageStore(), outbox);
    await tab.sync.idle();
    expect(tab.stored.map((d) => [d.cid, d.messages.map((m) => m.seq)])).toEqual([
      ['c1', [1, 2, 3]],
      ['c2', [1, 2, 3]],
    ]);
    // Seq 3 is the user's own message: delivery is marked up to the others' highest.
    expect(tab.delivered).toEqual([
      ['c1', 2],
      ['c2', 2],
    ]);
    expect(tab.registry.entryOf(ME, 'messages')).toMatchObject({ busy: false, pending: 2, failed: false, lastSynced: 0 });
    await tab.tick(); // the cursor catch-up empties the queue
    expect(tab.registry.entryOf(ME, 'messages')).toMatchObject({ pending: 0, failed: false, lastSynced: tab.clock.now() });
    expect((await pageStore().read(ME, 'c1'))?.messages.map((m) => m.seq)).toEqual([1, 2, 3]);
    expect(await outbox.count(ME)).toBe(0);
  });

  it('opens an incident on failure, recovers it after a retry, and opens a new one for a later failure', async () => {
    answers.set('c1', 500);
    const tab = openTab();
    await tab.sync.idle();
    const first = tab.registry.incidentOf(ME);
    expect(tab.registry.entryOf(ME, 'messages').failed).toBe(true);
    expect(first).toMatchObject({ id: 'incident-1', domains: ['messages'], recovered: false });

    answers.delete('c1');
    expect(tab.registry.requestRetry(ME)).toBe(true);
    expect(tab.registry.incidentOf(ME)?.retrying).toEqual(['messages']);
    await tab.sync.idle();
    // c1 downloaded its history but its cursor catch-up is still queued: not yet recovered.
    expect(tab.registry.incidentOf(ME)).toMatchObject({ recovered: false, retrying: ['messages'] });
    await tab.tick();
    expect(tab.registry.incidentOf(ME)).toMatchObject({ id: 'incident-1', resolved: ['messages'], retrying: [], recovered: true });
    expect(tab.registry.retryOutcome(ME, ['messages'])).toBe('recovered');

    answers.set('c2', 503);
    tab.wake.focus();
    await tab.sync.idle();
    expect(tab.registry.incidentOf(ME)).toMatchObject({ id: 'incident-2', domains: ['messages'], recovered: false, attempted: [] });
  });

  it('holds a failing conversation back for 30 seconds while the others go on', async () => {
    answers.set('c1', 500);
    const tab = openTab();
    await tab.sync.idle();
    const c1Before = conversationCalls('c1').length;
    await tab.tick(); // c2's catch-up; c1 is not due yet
    expect(conversationCalls('c1')).toHaveLength(c1Before);
    expect(conversationCalls('c2').at(-1)?.path).toBe('/conversations/c2/sync?cursor=c2-1');
    await tab.tick(30_000);
    expect(conversationCalls('c1').length).toBeGreaterThan(c1Before);
  });

  it('removes a conversation answering 404 from the store and does not ask for it again', async () => {
    listed = ['gone'];
    answers.set('gone', 404);
    const store = pageStore();
    await store.write(ME, 'gone', [message('gone', 1)], false);
    const tab = openTab('token-a', store);
    await tab.sync.idle();
    expect(conversationCalls('gone')).toHaveLength(1);
    expect(await store.read(ME, 'gone')).toBeNull();
    expect(await pageStore().read(ME, 'gone')).toBeNull();
    expect(tab.registry.entryOf(ME, 'messages').failed).toBe(false);

    tab.wake.focus();
    await tab.sync.idle();
    await tab.tick(60_000);
    expect(conversationCalls('gone')).toHaveLength(1);
  });

  it('lets only the tab holding the account’s lock fetch history', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    api.on(`GET /projects/${WORKSPACE.key}/conversations?scope=all`, (_call, res) => void held.then(() => json(res, 200, { conversations: listed.map((id) => ({ id })) })));
    const a = openTab('token-a');
    const b = openTab('token-b');
    await b.sync.idle();
    await b.tick();
    expect(withToken('token-b')).toEqual([]);
    expect(b.registry.entryOf(ME, 'messages')).toMatchObject({ busy: false, failed: false });

    release();
    await a.sync.idle();
    expect(conversationCalls('c1', withToken('token-a'))).not.toEqual([]);
    expect(withToken('token-b')).toEqual([]);

    await b.tick(); // the lock is free again: the other tab may run now
    expect(withToken('token-b')).not.toEqual([]);
    expect(locks.granted.every((name) => name === `moxlin.message-sync.${ME}`)).toBe(true);
  });
});
