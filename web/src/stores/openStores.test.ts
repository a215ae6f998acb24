// Opening the stores ahead of the first conversation: both workers start and every database a
// first read reaches is open, with no account named; a page without workers, or a worker that
// fails, says so and throws nothing. The worker logic runs in this thread over fake-indexeddb
// (Node has neither module workers nor IndexedDB).
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { createMessageStore } from './messages/messageStoreClient';
import { createMessageStoreWorker } from './messages/messageStoreWorker';
import { openStores, sessionKnown } from './openStores';
import { createOutbox } from './outbox/outboxClient';
import { createOutboxWorker } from './outbox/outboxWorker';
import { inProcessWorker, type InProcessWorker } from './testing/inProcessWorker';

function workers(factory: IDBFactory) {
  const messagesLogic = createMessageStoreWorker({ indexedDB: factory, fetch: () => Promise.reject(new Error('offline in this test')) });
  const outboxLogic = createOutboxWorker(factory);
  return {
    messages: inProcessWorker((request) => messagesLogic.handle(request)),
    outbox: inProcessWorker((request) => outboxLogic.handle(request)),
  };
}

describe('opening the stores', () => {
  it('starts both workers and opens every database before any read', async () => {
    const factory = new IDBFactory();
    const started = workers(factory);
    const opened = await openStores({ messages: createMessageStore(() => started.messages), outbox: createOutbox(() => started.outbox, null) });
    expect(opened).toEqual({ messages: true, outbox: true });
    expect((await factory.databases()).map((db) => db.name).sort()).toEqual([
      'moxlin.chatLists.v1',
      'moxlin.conversations.v1',
      'moxlin.messageStore.v1',
      'moxlin.outbox.v1',
    ]);
    const sent = [...started.messages.received, ...started.outbox.received] as Record<string, unknown>[];
    expect(sent.map((request) => [request.op, request.account])).toEqual([
      ['open', undefined],
      ['open', undefined],
    ]);
  });

  it('says which store could not be opened, and the next request of that store starts a new worker', async () => {
    const crashing: InProcessWorker[] = [];
    const crashingWorker = () => {
      const worker = inProcessWorker(null);
      crashing.push(worker);
      queueMicrotask(() => worker.crash());
      return worker;
    };
    const outbox = createOutbox(crashingWorker, null);
    expect(await openStores({ messages: createMessageStore(() => null), outbox })).toEqual({ messages: false, outbox: false });
    expect(crashing.map((w) => w.terminated)).toEqual([true]);
    await outbox.count('me').catch(() => undefined);
    expect(crashing).toHaveLength(2);
  });

  it.each([
    ['signedIn', false, true],
    ['loading', true, true],
    ['loading', false, false],
    ['signedOut', true, false],
    ['error', true, false],
  ] as const)('with the session %s and a stored session %s: open %s', (status, stored, open) => {
    expect(sessionKnown(status, stored)).toBe(open);
  });
});
