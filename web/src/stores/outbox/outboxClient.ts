/**
 * The page's outbox: one outbox worker for the page, requests matched by number and without a
 * time limit. Every operation first moves the account's legacy local-storage entries in. A worker
 * that fails as a whole rejects every waiting request, and the next request starts a new one.
 */
import type { Message } from '../messageTypes';
import { WorkerConnection, type WorkerFactory } from '../workerConnection';
import { legacyUnsentOf, type KeyValueStorage } from './legacyUnsent';
import type { OutboxOp } from './outboxWorker';
import { OUTBOX_WORKER_FAILED } from './outboxTexts';

export interface Outbox {
  /** Starts the worker and opens its database ahead of the first request; false when it could not be. */
  open(): Promise<boolean>;
  save(account: string, message: Message): Promise<void>;
  remove(account: string, id: string): Promise<void>;
  read(account: string, conversation: string): Promise<Message[]>;
  count(account: string): Promise<number>;
}

export const startOutboxWorker: WorkerFactory = () =>
  typeof Worker === 'undefined' ? null : new Worker(new URL('./outbox.worker.ts', import.meta.url), { type: 'module' });

function browserStorage(): KeyValueStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function createOutbox(createWorker: WorkerFactory = startOutboxWorker, storage: KeyValueStorage | null = browserStorage()): Outbox {
  const connection = new WorkerConnection(createWorker, 'request');
  const migrated = new Set<string>();

  async function ask(op: OutboxOp, account: string, fields: Record<string, unknown> = {}): Promise<unknown> {
    const outcome = await connection.send({ op, account, ...fields }, null);
    if (!outcome.ok) throw new Error(OUTBOX_WORKER_FAILED);
    if (typeof outcome.reply.error === 'string') throw new Error(outcome.reply.error);
    return outcome.reply.result;
  }

  async function migrate(account: string): Promise<void> {
    if (migrated.has(account) || !storage) return;
    try {
      for (const entry of legacyUnsentOf(storage, account)) {
        await ask('save', account, { message: entry.message });
        storage.removeItem(entry.storageKey);
      }
      migrated.add(account);
    } catch {
      // Tried again before the next operation; the entries stay in local storage until then.
    }
  }

  return {
    async open() {
      const outcome = await connection.send({ op: 'open' }, null);
      return outcome.ok && outcome.reply.result === true;
    },
    async save(account, message) {
      await migrate(account);
      await ask('save', account, { message });
    },
    async remove(account, id) {
      await migrate(account);
      await ask('remove', account, { id });
    },
    async read(account, conversation) {
      await migrate(account);
      const result = await ask('read', account, { conversation });
      return Array.isArray(result) ? (result as Message[]) : [];
    },
    async count(account) {
      await migrate(account);
      const result = await ask('count', account);
      return typeof result === 'number' ? result : 0;
    },
  };
}

let shared: Outbox | null = null;

/** The page's one outbox (one worker per page). */
export function outbox(): Outbox {
  shared ??= createOutbox();
  return shared;
}
