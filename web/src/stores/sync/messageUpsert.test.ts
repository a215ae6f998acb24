// Realtime message events into the real message store (worker logic in this thread over
// fake-indexeddb): one write per conversation 100 ms after a burst began.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it } from 'vitest';
import { createMessageStore, type MessageStore } from '../messages/messageStoreClient';
import { createMessageStoreWorker } from '../messages/messageStoreWorker';
import { createOutbox, type Outbox } from '../outbox/outboxClient';
import { createOutboxWorker } from '../outbox/outboxWorker';
import { inProcessWorker, type InProcessWorker } from '../testing/inProcessWorker';
import { message } from '../testing/messages';
import { startMessageUpsert, UPSERT_DELAY_MS, type MessageUpsert } from './messageUpsert';
import { ManualClock } from './testing/manualClock';

const ME = 'me-user';
let factory: IDBFactory;
let worker: InProcessWorker;
let clock: ManualClock;
let delivered: [string, number][];
let upsert: MessageUpsert;
let store: MessageStore;
let outbox: Outbox;

function storeOn(w: InProcessWorker): MessageStore {
  return createMessageStore(() => w);
}

function newWorker(): InProcessWorker {
  const logic = createMessageStoreWorker({ indexedDB: factory, fetch: () => Promise.reject(new Error('no network in this test')) });
  return inProcessWorker((request) => logic.handle(request));
}

/** A second page's store over the same database: it reads what was written, not a memory copy. */
const freshStore = () => storeOn(newWorker());

beforeEach(() => {
  factory = new IDBFactory();
  worker = newWorker();
  store = storeOn(worker);
  clock = new ManualClock();
  delivered = [];
  const outboxLogic = createOutboxWorker(new IDBFactory());
  outbox = createOutbox(() => inProcessWorker((r) => outboxLogic.handle(r)), null);
  upsert = startMessageUpsert({ account: ME, store, outbox, postDelivered: async (cid, seq) => void delivered.push([cid, seq]), timers: clock });
});

const created = (cid: string, seq: number, extra = {}) => ({ type: 'message.created', message: message(cid, seq, extra) });
const writes = () => worker.received.filter((r) => (r as { op: string }).op === 'write');
const storedSeqs = async (cid: string) => (await freshStore().read(ME, cid))?.messages.map((m) => [m.seq, m.body]) ?? null;

describe('realtime message upsert', () => {
  it('writes a burst once per conversation after 100 ms, keeping the latest version of each message', async () => {
    upsert.receive(created('a', 1));
    upsert.receive(created('a', 2));
    upsert.receive(created('b', 7, { author_id: ME }));
    upsert.receive({ type: 'message.updated', message: message('a', 1, { body: 'edited' }) });
    upsert.receive({ type: 'message.created', message: { ...message('a', 9), seq: 1.5 } }); // not a safe-integer seq
    clock.advance(UPSERT_DELAY_MS - 1);
    expect(writes()).toHaveLength(0);
    clock.advance(1);
    await upsert.idle();
    expect(writes()).toHaveLength(2);
    expect(await storedSeqs('a')).toEqual([
      [1, 'edited'],
      [2, 'message 2'],
    ]);
    // Delivery is marked only for messages written by others.
    expect(delivered).toEqual([['a', 2]]);

    upsert.receive(created('a', 3));
    clock.advance(UPSERT_DELAY_MS);
    await upsert.idle();
    expect(writes()).toHaveLength(3);
  });

  it('lets the outbox go of the user’s own messages that arrive, with no conversation open', async () => {
    const pending = (id: string) => ({ ...message('a', Number.MAX_SAFE_INTEGER, { id, author_id: ME }), status: 'failed' as const });
    await outbox.save(ME, pending('mine'));
    await outbox.save(ME, pending('still-unsent'));
    upsert.receive(created('a', 5, { id: 'mine', author_id: ME }));
    clock.advance(UPSERT_DELAY_MS);
    await upsert.idle();
    expect((await outbox.read(ME, 'a')).map((m) => m.id)).toEqual(['still-unsent']);
  });

  it('drops what a membership change concerns and removes the stored conversation', async () => {
    await store.write(ME, 'a', [message('a', 1)], false);
    upsert.receive(created('a', 2));
    upsert.receive(created('b', 1));
    upsert.receive({ type: 'conversation.members', conversation_id: 'a' });
    clock.advance(UPSERT_DELAY_MS);
    await upsert.idle();
    expect(await storedSeqs('a')).toBeNull();
    expect(await storedSeqs('b')).toEqual([[1, 'message 1']]);
  });

  it('marks nothing delivered when the account was cleared while the write was under way', async () => {
    upsert.receive(created('a', 4));
    clock.advance(UPSERT_DELAY_MS);
    upsert.receive({ type: 'space.access_changed', project_id: 'w1' });
    await upsert.idle();
    expect(delivered).toEqual([]);
  });
});
