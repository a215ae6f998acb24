/**
 * The outbox worker's logic, apart from the worker entry so it runs against any IDBFactory. One
 * transaction per request; a save of a message that is not the account's own is refused.
 */
import { keyText, requestResult, transactionDone } from '../idb';
import { isMessageLike, type Message } from '../messageTypes';
import { OUTBOX_MESSAGES, openOutbox } from './outboxDatabase';
import { OUTGOING_NOT_SAVED, OUTGOING_READ_FAILED, OUTGOING_SAVE_FAILED, UNKNOWN_OUTBOX_OP } from './outboxTexts';

export type OutboxOp = 'open' | 'save' | 'remove' | 'read' | 'count';

export type OutboxReply = { request: number; result: unknown } | { request: number; error: string };

export interface OutboxRecord {
  key: string;
  account: string;
  message: Message;
}

const STRICT: IDBTransactionOptions = { durability: 'strict' };

class Refused extends Error {}

/** How a pending message is kept: as failed (nothing is resent by itself) and without file links. */
export function storedForm(message: Message): Message {
  const attachments = Array.isArray(message.attachments)
    ? message.attachments.map((a) => ({ ...a, url: null, thumb_url: null }))
    : message.attachments;
  return { ...message, status: 'failed', attachments };
}

const messageOf = (error: unknown): string | null => (error instanceof Error && error.message ? error.message : null);

export function createOutboxWorker(factory: IDBFactory) {
  let opening: Promise<IDBDatabase> | null = null;
  const database = (): Promise<IDBDatabase> => {
    opening ??= openOutbox(factory).then((db) => {
      db.addEventListener('close', () => (opening = null));
      const previous = db.onversionchange;
      db.onversionchange = (event) => {
        opening = null;
        previous?.call(db, event);
      };
      return db;
    });
    opening.catch(() => (opening = null));
    return opening;
  };

  async function save(account: string, message: unknown): Promise<null> {
    const db = await database();
    const tx = db.transaction(OUTBOX_MESSAGES, 'readwrite', STRICT);
    const done = transactionDone(tx);
    const valid = isMessageLike(message) && message.id !== '' && message.conversation_id !== '' && message.author_id === account;
    if (!valid) {
      tx.abort();
      await done.catch(() => undefined);
      throw new Refused(OUTGOING_NOT_SAVED);
    }
    tx.objectStore(OUTBOX_MESSAGES).put({ key: keyText(account, message.id), account, message: storedForm(message) } satisfies OutboxRecord);
    await done;
    return null;
  }

  async function remove(account: string, id: unknown): Promise<null> {
    const db = await database();
    const tx = db.transaction(OUTBOX_MESSAGES, 'readwrite', STRICT);
    tx.objectStore(OUTBOX_MESSAGES).delete(keyText(account, id));
    await transactionDone(tx);
    return null;
  }

  async function accountRecords(account: string): Promise<OutboxRecord[]> {
    const db = await database();
    const index = db.transaction(OUTBOX_MESSAGES, 'readonly').objectStore(OUTBOX_MESSAGES).index('account');
    return (await requestResult(index.getAll(IDBKeyRange.only(account)))) as OutboxRecord[];
  }

  async function count(account: string): Promise<number> {
    const db = await database();
    const index = db.transaction(OUTBOX_MESSAGES, 'readonly').objectStore(OUTBOX_MESSAGES).index('account');
    return requestResult(index.count(IDBKeyRange.only(account)));
  }

  async function run(request: Record<string, unknown>): Promise<unknown> {
    // Opening ahead of the first request needs no account.
    if (request.op === 'open') return database().then(() => true);
    const account = request.account;
    if (typeof account !== 'string' || account === '') throw new Error(UNKNOWN_OUTBOX_OP);
    switch (request.op) {
      case 'save':
        return save(account, request.message);
      case 'remove':
        return remove(account, request.id);
      case 'read':
        return (await accountRecords(account)).map((r) => r.message).filter((m) => m.conversation_id === request.conversation);
      case 'count':
        return count(account);
      default:
        throw new Error(UNKNOWN_OUTBOX_OP);
    }
  }

  return {
    async handle(request: unknown): Promise<OutboxReply> {
      const record = request !== null && typeof request === 'object' ? (request as Record<string, unknown>) : {};
      const number = typeof record.request === 'number' ? record.request : -1;
      try {
        return { request: number, result: (await run(record)) ?? null };
      } catch (error) {
        const fallback = record.op === 'save' || record.op === 'remove' ? OUTGOING_SAVE_FAILED : OUTGOING_READ_FAILED;
        return { request: number, error: messageOf(error) ?? fallback };
      }
    },
  };
}
