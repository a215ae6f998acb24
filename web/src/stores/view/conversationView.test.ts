// The open conversation against the real store and outbox logic (over fake-indexeddb, run in this
// thread: Node has neither IndexedDB nor module workers) and an in-process service stand-in, so
// the view's 250 ms write-back and 15-second refresh run on fake timers.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ServiceError, UNREACHABLE_MESSAGE } from '../../service/serviceError';
import type { Message } from '../messageTypes';
import { createMessageStore, type MessageStore } from '../messages/messageStoreClient';
import { createMessageStoreWorker } from '../messages/messageStoreWorker';
import { createOutbox, type Outbox } from '../outbox/outboxClient';
import { createOutboxWorker } from '../outbox/outboxWorker';
import { inProcessWorker } from '../testing/inProcessWorker';
import { message, range } from '../testing/messages';
import type { ConversationApi } from './conversationApi';
import { ConversationView, REFRESH_INTERVAL_MS, WRITE_BACK_DELAY_MS } from './conversationView';
import { CHAT_UNAVAILABLE } from './viewTexts';

const ME = 'me-user';
const AUTHOR = { id: ME, name: 'Ada', avatar_url: null };

type Handler = (body: unknown) => unknown;
interface Call { method: string; path: string; body: unknown }

function scriptedService() {
  const routes = new Map<string, Handler>();
  const calls: Call[] = [];
  /** Answers the conversation's message pages that no route names, when set. */
  let history: ((query: URLSearchParams) => unknown) | null = null;
  const answer = (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    const route = routes.get(`${method} ${path}`);
    const [pathOnly, query = ''] = path.split('?');
    if (!route && history && method === 'GET' && pathOnly === '/conversations/c/messages') {
      const page = history;
      return Promise.resolve().then(() => page(new URLSearchParams(query)));
    }
    if (!route) return Promise.reject(new ServiceError(0, 'offline', UNREACHABLE_MESSAGE));
    return Promise.resolve().then(() => route(body));
  };
  const api: ConversationApi = {
    get: <T,>(path: string) => answer('GET', path) as Promise<T>,
    post: <T,>(path: string, body?: unknown) => answer('POST', path, body) as Promise<T>,
    delete: <T,>(path: string) => answer('DELETE', path) as Promise<T>,
  };
  return {
    api,
    calls,
    on: (route: string, handler: Handler) => routes.set(route, handler),
    off: (route: string) => routes.delete(route),
    /** Serves every page of conversation c from these seqs, as the service pages its history. */
    history(seqs: number[]) {
      history = (query) => {
        const limit = Number(query.get('limit'));
        const after = query.get('after_seq');
        const before = query.get('before_seq');
        const found = seqs.filter((s) => (after === null || s > Number(after)) && (before === null || s < Number(before)));
        const taken = after === null ? found.slice(-limit) : found.slice(0, limit);
        return { messages: taken.map((s) => message('c', s)), has_more: found.length > limit, reads: [] };
      };
    },
  };
}

let service: ReturnType<typeof scriptedService>;
let store: MessageStore;
let outbox: Outbox;
let views: ConversationView[];
let hidden: boolean;

/** Lets the in-process workers and IndexedDB (which schedule with real setImmediate) finish. */
async function flush(): Promise<void> {
  for (let i = 0; i < 40; i++) await new Promise((resolve) => setImmediate(resolve));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  service = scriptedService();
  const storeLogic = createMessageStoreWorker({ indexedDB: new IDBFactory(), fetch: () => Promise.reject(new Error('not used')) });
  store = createMessageStore(() => inProcessWorker((r) => storeLogic.handle(r)));
  const outboxLogic = createOutboxWorker(new IDBFactory());
  outbox = createOutbox(() => inProcessWorker((r) => outboxLogic.handle(r)), null);
  views = [];
  hidden = false;
});
afterEach(() => {
  for (const view of views) view.close();
  vi.useRealTimers();
});

function openView(cid = 'c', ids: string[] = []): ConversationView {
  const view = new ConversationView({
    account: ME,
    cid,
    author: AUTHOR,
    store,
    outbox,
    api: service.api,
    environment: { hidden: () => hidden, onWake: () => () => undefined },
    newId: () => ids.shift() ?? crypto.randomUUID(),
  });
  views.push(view);
  return view;
}

const page = (messages: Message[], extra: object = {}) => () => ({ messages, has_more: false, reads: [], ...extra });
const shown = (view: ConversationView) => view.getState().messages.map((m) => (m.status ? `${m.id}:${m.status}` : m.id));
const unsent = (id: string, cid = 'c'): Message =>
  ({ ...message(cid, Number.MAX_SAFE_INTEGER, { id, author_id: ME }), status: 'failed' });

describe('opening a conversation', () => {
  it('shows the local copy and unsent messages first, then merges the first page and writes it back', async () => {
    await store.write(ME, 'c', [message('c', 1), message('c', 2)], true);
    await outbox.save(ME, unsent('u1'));
    await outbox.save(ME, unsent('u2'));
    let answerPage: (() => void) | null = null;
    service.on('GET /conversations/c/messages?limit=50', () =>
      new Promise((resolve) => (answerPage = () => resolve(page([message('c', 2), message('c', 3), message('c', 4, { id: 'u2', author_id: ME })], { reads: [{ user_id: 'u9', last_read_seq: 3 }] })()))));
    service.on('POST /conversations/c/delivered', () => undefined);

    const view = openView();
    const opening = view.open();
    await flush();
    expect(view.getState().status).toBe('ready');
    expect(shown(view)).toEqual(['m-c-1', 'm-c-2', 'u1:failed', 'u2:failed']);

    answerPage!();
    await opening;
    expect(shown(view)).toEqual(['m-c-1', 'm-c-2', 'm-c-3', 'u2', 'u1:failed']);
    expect(view.getState()).toMatchObject({ status: 'ready', hasMore: false, reads: [{ user_id: 'u9', last_read_seq: 3 }] });
    await flush();
    expect((await outbox.read(ME, 'c')).map((m) => m.id)).toEqual(['u1']); // the delivered one left the outbox

    expect(service.calls.some((c) => c.path.endsWith('/delivered'))).toBe(false);
    await vi.advanceTimersByTimeAsync(WRITE_BACK_DELAY_MS);
    await flush();
    expect(service.calls.filter((c) => c.path.endsWith('/delivered')).map((c) => c.body)).toEqual([{ seq: 4 }]);
    await store.upsert(ME, 'c', []); // drop the memory copy: what follows comes from the worker
    expect((await store.read(ME, 'c'))?.messages.map((m) => m.seq)).toEqual([1, 2, 3, 4]);
  });

  it.each([403, 404])('drops the list and the stored copy when the first page answers %i', async (status) => {
    await store.write(ME, 'c', [message('c', 1)], false);
    service.on('GET /conversations/c/messages?limit=50', () => { throw new ServiceError(status, 'forbidden', 'You are not in this chat.'); });
    const view = openView();
    await view.open();
    await flush();
    expect(view.getState()).toMatchObject({ status: 'error', messages: [], error: 'You are not in this chat.' });
    await store.upsert(ME, 'other', []);
    expect(await store.read(ME, 'c')).toBeNull();
  });

  it('keeps local and unsent messages beside the error when the service cannot be reached', async () => {
    await store.write(ME, 'c', [message('c', 1)], false);
    await outbox.save(ME, unsent('u1'));
    const view = openView();
    await view.open();
    expect(view.getState()).toMatchObject({ status: 'error', error: UNREACHABLE_MESSAGE });
    expect(shown(view)).toEqual(['m-c-1', 'u1:failed']);
  });

  const recoveries: [string, (view: ConversationView) => Promise<void>][] = [
    ['the 15-second refresh', async () => void (await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS))],
    ['the catch-up after connecting', async (view) => view.onRealtimeEvent({ type: 'connected' })],
  ];
  it.each(recoveries)('recovers from a failed first page through %s, then writes back and marks delivery', async (_how, recover) => {
    await store.write(ME, 'c', [message('c', 1)], false);
    const view = openView();
    await view.open();
    expect(view.getState().status).toBe('error');

    service.on('GET /conversations/c/messages?limit=50', page([message('c', 1), message('c', 2)], { has_more: true, reads: [{ user_id: 'u9', last_read_seq: 2 }] }));
    service.on('POST /conversations/c/delivered', () => undefined);
    await recover(view);
    await flush();
    expect(view.getState()).toMatchObject({ status: 'ready', error: null, hasMore: true, reads: [{ user_id: 'u9', last_read_seq: 2 }] });
    expect(shown(view)).toEqual(['m-c-1', 'm-c-2']);
    // Nothing shown yet, so catching up must not page through the history from its start.
    expect(service.calls.filter((c) => c.path.includes('after_seq=0'))).toEqual([]);

    await vi.advanceTimersByTimeAsync(WRITE_BACK_DELAY_MS);
    await flush();
    expect(service.calls.filter((c) => c.path.endsWith('/delivered')).map((c) => c.body)).toEqual([{ seq: 2 }]);
    await store.upsert(ME, 'c', []);
    expect((await store.read(ME, 'c'))?.messages.map((m) => m.seq)).toEqual([1, 2]);
  });
});

describe('sending through the outbox', () => {
  it('shows an offline send as not sent, keeps it across a reopen, and delivers it with the same id on retry', async () => {
    service.on('GET /conversations/c/messages?limit=50', page([message('c', 1)]));
    const first = openView('c', ['new-1']);
    await first.open();
    const reply = message('c', 1, { id: 'm-c-1', author_name: 'Bo', body: 'x'.repeat(200) });
    expect(await first.send({ body: 'hello', replyTo: reply })).toEqual({ ok: true, id: 'new-1' });
    expect(shown(first)).toEqual(['m-c-1', 'new-1:failed']);
    expect(first.getState().messages[1]).toMatchObject({ reply_to: 'm-c-1', reply_body: 'x'.repeat(140), reply_author: 'Bo', reply_deleted: false });
    first.close();

    const again = openView('c');
    await again.open();
    expect(shown(again)).toEqual(['m-c-1', 'new-1:failed']);
    expect(await outbox.count(ME)).toBe(1);

    service.on('POST /conversations/c/messages', (body) => ({ message: message('c', 2, { id: (body as { id: string }).id, author_id: ME, body: 'hello' }) }));
    await again.retry('new-1');
    expect(service.calls.filter((c) => c.method === 'POST' && c.path === '/conversations/c/messages').map((c) => c.body)).toEqual([
      { id: 'new-1', body: 'hello', reply_to: 'm-c-1', attachments: [] },
      { id: 'new-1', body: 'hello', reply_to: 'm-c-1', attachments: [] },
    ]);
    expect(shown(again)).toEqual(['m-c-1', 'new-1']);
    await flush();
    expect(await outbox.count(ME)).toBe(0);
  });

  it('lets an unsent message go when its service copy arrives by realtime, and removes one on request', async () => {
    await outbox.save(ME, unsent('lost-answer'));
    await outbox.save(ME, unsent('unwanted'));
    service.on('GET /conversations/c/messages?limit=50', page([]));
    const view = openView();
    await view.open();
    view.onRealtimeEvent({ type: 'message.created', conversation_id: 'c', message: message('c', 5, { id: 'lost-answer', author_id: ME }) });
    expect(await view.removeUnsent('unwanted')).toBe(true);
    await flush();
    expect(shown(view)).toEqual(['lost-answer']);
    expect(await outbox.count(ME)).toBe(0);
  });

  it('lets the outbox go of a message whose send answer arrives after the conversation was closed', async () => {
    service.on('GET /conversations/c/messages?limit=50', page([]));
    let answer: (() => void) | null = null;
    service.on('POST /conversations/c/messages', (body) =>
      new Promise((resolve) => (answer = () => resolve({ message: message('c', 7, { id: (body as { id: string }).id, author_id: ME }) }))));
    const view = openView('c', ['late']);
    await view.open();
    const sending = view.send({ body: 'hello' });
    await flush();
    view.close();
    answer!();
    await sending;
    await flush();
    expect(await outbox.count(ME)).toBe(0);
  });

  it('shows the stored service copy of an unsent message, never "Not sent.", and lets the outbox go of it', async () => {
    await store.write(ME, 'c', [message('c', 1), message('c', 2, { id: 'arrived', author_id: ME })], false);
    await outbox.save(ME, unsent('arrived'));
    const view = openView();
    await view.open(); // the service cannot be reached: only the device's copies show
    expect(shown(view)).toEqual(['m-c-1', 'arrived']);
    await flush();
    expect(await outbox.count(ME)).toBe(0);
  });

  it('keeps the draft when the outbox cannot save it', async () => {
    const view = new ConversationView({ account: ME, cid: 'c', author: { ...AUTHOR, id: 'someone-else' }, store, outbox, api: service.api });
    views.push(view);
    expect(await view.send({ body: 'hi' })).toEqual({ ok: false, error: 'This message belongs to another account.' });
    const noWorkers = new ConversationView({ account: ME, cid: 'c', author: AUTHOR, store, outbox: createOutbox(() => null, null), api: service.api });
    views.push(noWorkers);
    expect(await noWorkers.send({ body: 'hi' })).toEqual({ ok: false, error: 'Could not save this message on your device. Your draft has been kept.' });
    expect(service.calls.filter((c) => c.method === 'POST')).toEqual([]);
  });
});

describe('history and freshness', () => {
  it('shows older stored messages at once and surfaces a service failure only when the store had none', async () => {
    await store.write(ME, 'c', range(1, 130).map((s) => message('c', s)), false);
    service.on('GET /conversations/c/messages?limit=50', page(range(81, 130).map((s) => message('c', s)), { has_more: true }));
    const view = openView();
    await view.open();
    expect(view.getState().messages[0]?.seq).toBe(31);
    await view.loadOlder();
    expect(view.getState().messages[0]?.seq).toBe(1);
    expect(view.getState().olderError).toBeNull();
    await view.loadOlder(); // nothing older stored and the service is unreachable
    expect(view.getState().olderError).toBe(UNREACHABLE_MESSAGE);
  });

  it('shows a gap between stored history and the newest page and fills it page by page until every message is reachable', async () => {
    // Background sync stored the oldest page first; the service has 1,000 messages.
    await store.write(ME, 'c', range(1, 100).map((s) => message('c', s)), true);
    service.history(range(1, 1000));
    const view = openView();
    await view.open();
    expect(view.getState().gaps).toEqual([{ after: 100, before: 951 }]);

    for (let i = 0; i < 20 && view.getState().gaps.length > 0; i++) await view.fillGap(view.getState().gaps[0]!.before);
    expect(view.getState().gaps).toEqual([]);
    expect(view.getState().messages.map((m) => m.seq)).toEqual(range(1, 1000));
    expect(service.calls.filter((c) => c.path.includes('before_seq'))).toHaveLength(17);
    await view.loadOlder();
    expect(view.getState().hasMore).toBe(false);
  });

  it('counts no gap where the service has shown that no message exists', async () => {
    await store.write(ME, 'c', [1, 2, 3].map((s) => message('c', s)), true);
    service.history([1, 2, 3, ...range(5, 60)]); // seq 4 does not exist
    const view = openView();
    await view.open();
    expect(view.getState().gaps).toEqual([{ after: 3, before: 11 }]);
    await view.fillGap(11);
    expect(view.getState().gaps).toEqual([]);
    await view.refresh();
    expect(view.getState().gaps).toEqual([]);
  });

  it('catches up after connecting until the service has no more or the highest seq stops growing', async () => {
    service.on('GET /conversations/c/messages?limit=50', page([message('c', 1)]));
    service.on('GET /conversations/c/messages?after_seq=1&limit=100', page([message('c', 2), message('c', 3)], { has_more: true }));
    service.on('GET /conversations/c/messages?after_seq=3&limit=100', page([message('c', 3)], { has_more: true }));
    const view = openView();
    await view.open();
    await view.onConnected();
    expect(shown(view)).toEqual(['m-c-1', 'm-c-2', 'm-c-3']);
    expect(service.calls.filter((c) => c.path.includes('after_seq'))).toHaveLength(2);
  });

  it('refreshes every 15 seconds while visible, then refreshes receipts in coalesced runs', async () => {
    const own = range(1, 250).map((s) => message('c', s, { author_id: ME }));
    service.on('GET /conversations/c/messages?limit=50', page(own));
    const receiptCalls: string[] = [];
    const view = openView();
    await view.open();
    const receipts = (ids: string[]) => `GET /conversations/c/receipts?ids=${ids.join(',')}`;
    for (const ids of [own.slice(0, 200).map((m) => m.id), own.slice(200).map((m) => m.id)]) {
      service.on(receipts(ids), () => {
        receiptCalls.push(ids[0]!);
        return { messages: ids.map((id) => ({ id, delivered: true })) };
      });
    }
    hidden = true;
    await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS);
    expect(service.calls.filter((c) => c.path.endsWith('limit=50'))).toHaveLength(1);
    hidden = false;
    await vi.advanceTimersByTimeAsync(REFRESH_INTERVAL_MS);
    await flush();
    expect(service.calls.filter((c) => c.path.endsWith('limit=50'))).toHaveLength(2);
    expect(receiptCalls).toEqual(['m-c-1', 'm-c-201']);
    expect(view.getState().messages.every((m) => m.delivered === true)).toBe(true);

    receiptCalls.length = 0;
    const runs = [view.refreshReceipts(), view.refreshReceipts(), view.refreshReceipts()];
    await Promise.all(runs);
    expect(receiptCalls).toEqual(['m-c-1', 'm-c-201', 'm-c-1', 'm-c-201']); // one run plus one more
  });

  it('discards and reloads the conversation when its membership changes', async () => {
    await store.write(ME, 'c', [message('c', 1)], false);
    service.on('GET /conversations/c/messages?limit=50', page([message('c', 1)]));
    const view = openView();
    await view.open();
    service.off('GET /conversations/c/messages?limit=50');
    view.onRealtimeEvent({ type: 'conversation.members', conversation_id: 'c' });
    await flush();
    expect(view.getState()).toMatchObject({ status: 'error', error: CHAT_UNAVAILABLE, messages: [] });
    await store.upsert(ME, 'x', []);
    expect(await store.read(ME, 'c')).toBeNull();
  });
});
