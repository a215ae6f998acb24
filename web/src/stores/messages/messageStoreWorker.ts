/**
 * The message store worker's logic, apart from the worker entry so it runs anywhere an IDBFactory
 * exists. Store operations run strictly one after another in arrival order; sync steps and
 * discovery fetch beside that queue but read and write through it. A failed operation answers null.
 */
import { Generations } from '../generations';
import { SerialQueue } from '../serialQueue';
import { requestResult } from '../idb';
import { messageDatabases, THREADS } from './database';
import { discover, discoverPairs } from './discover';
import type { MessageStoreReply } from './protocol';
import { clearAccount, clearLists, readList, readThread, removeThread, writeList, writeThread } from './storeOps';
import type { FetchFunction } from './syncFetch';
import { SyncSteps } from './syncStep';
import { answerRequest } from '../workerRequests';

export interface MessageStoreWorkerOptions {
  indexedDB: IDBFactory;
  fetch: FetchFunction;
  now?: () => number;
}

export interface MessageStoreWorker {
  handle(request: unknown): Promise<MessageStoreReply>;
}

const text = (value: unknown): value is string => typeof value === 'string' && value !== '';

export function createMessageStoreWorker(options: MessageStoreWorkerOptions): MessageStoreWorker {
  const now = options.now ?? Date.now;
  const dbs = messageDatabases(options.indexedDB);
  const queue = new SerialQueue();
  const generations = new Generations();
  const steps = new SyncSteps({ dbs, queue, generations, fetch: options.fetch, now });

  /**
   * Opens every database a first read may reach (the store's own, the legacy one, the chat lists)
   * and looks up one key, which has the browser load the store's files before a read needs them.
   */
  async function openAll(): Promise<true> {
    const [main] = await Promise.all([dbs.main(), dbs.conversations(), dbs.chatLists()]);
    await requestResult(main.transaction(THREADS, 'readonly').objectStore(THREADS).getKey(''));
    return true;
  }

  function run(request: Record<string, unknown>): Promise<unknown> {
    const { op, account, cid } = request;
    if (op === 'open') return openAll();
    if (!text(account)) return Promise.resolve(null);
    const needsCid = op !== 'clearAccount' && op !== 'clearLists' && op !== 'discover';
    if (needsCid && !text(cid)) return Promise.resolve(null);
    const conversation = cid as string;
    const access = { base: request.base, token: request.token };

    switch (op) {
      case 'read':
        return queue.run(() => readThread(dbs, account, conversation, now()));
      case 'readBefore':
        if (!Number.isSafeInteger(request.beforeSeq)) return Promise.resolve(null);
        return queue.run(() => readThread(dbs, account, conversation, now(), request.beforeSeq as number));
      case 'write':
        if (!Array.isArray(request.messages)) return Promise.resolve(null);
        return queue.run(() => writeThread(dbs, account, conversation, request.messages, request.hasMore === true, now()));
      case 'remove':
        // Raised on arrival, so a sync step already fetching for it drops its answer.
        generations.raiseConversation(account, conversation);
        return queue.run(() => removeThread(dbs, account, conversation));
      case 'clearAccount':
        generations.raiseAccount(account);
        return queue.run(() => clearAccount(dbs, account));
      case 'clearLists':
        return queue.run(() => clearLists(dbs, account));
      case 'readList':
        return queue.run(() => readList(dbs, account, conversation));
      case 'writeList':
        return queue.run(() => writeList(dbs, account, conversation, request.snapshot ?? null, now()));
      case 'sync':
        return steps.step(account, conversation, access);
      case 'discover': {
        const pairs = discoverPairs(request.projects);
        return pairs ? discover(options.fetch, access, pairs, now) : Promise.resolve(null);
      }
      default:
        return Promise.resolve(null);
    }
  }

  return {
    handle: (request) => answerRequest(request, 'result', run),
  };
}
