/**
 * The message store's record operations, run by the worker one at a time. Every write uses one
 * read-write transaction with strict durability and answers only once it has committed.
 */
import { deleteByIndex, keyText, PENDING_SEQ, requestResult, transactionDone } from '../idb';
import { isMessageLike, isPending, withoutRestricted, type Message } from '../messageTypes';
import { LISTS, MESSAGES, RECENT, THREADS, type MessageDatabases } from './database';

export interface SyncBaseline {
  cursor: string;
  bootstrapping: boolean;
  afterSeq: number;
}

export interface ThreadRecord {
  key: string;
  account: string;
  cid: string;
  at: number;
  oldest: number;
  hasMore: boolean;
  sync?: SyncBaseline;
}

export interface MessagePage {
  messages: Message[];
  hasMore: boolean;
}

export interface ListSnapshot {
  key: string;
  account: string;
  at: number;
  snapshot: unknown;
}

export const READ_LIMIT = 100;
export const OLDER_READ_LIMIT = 50;

const STRICT: IDBTransactionOptions = { durability: 'strict' };

/** Only delivered messages of this conversation with a usable seq are stored. */
export function storableMessages(messages: unknown, cid: string): Message[] {
  if (!Array.isArray(messages)) return [];
  return messages.filter(
    (m): m is Message => isMessageLike(m) && !isPending(m) && m.conversation_id === cid && Number.isSafeInteger(m.seq),
  );
}

export async function writeThread(
  dbs: MessageDatabases,
  account: string,
  cid: string,
  messages: unknown,
  hasMore: boolean,
  now: number,
  sync?: SyncBaseline,
): Promise<{ saved: true }> {
  const db = await dbs.main();
  const tx = db.transaction([MESSAGES, THREADS], 'readwrite', STRICT);
  const done = transactionDone(tx);
  const kept = storableMessages(messages, cid);
  const messageStore = tx.objectStore(MESSAGES);
  for (const message of kept) {
    messageStore.put({ key: keyText(account, cid, message.id), account, cid, seq: message.seq, message: withoutRestricted(message) });
  }
  const threads = tx.objectStore(THREADS);
  const key = keyText(account, cid);
  const old = (await requestResult(threads.get(key))) as ThreadRecord | undefined;
  const lowest = kept.reduce((low, m) => Math.min(low, m.seq), PENDING_SEQ);
  const reachesOldest = old === undefined || typeof old.oldest !== 'number' || lowest <= old.oldest;
  const record: ThreadRecord = {
    ...old,
    key,
    account,
    cid,
    ...(sync ? { sync } : {}),
    at: now,
    oldest: old && typeof old.oldest === 'number' ? Math.min(lowest, old.oldest) : lowest,
    hasMore: sync ? sync.bootstrapping : reachesOldest ? hasMore : Boolean(old?.hasMore),
  };
  threads.put(record);
  await done;
  return { saved: true };
}

async function legacyRecent(dbs: MessageDatabases, account: string, cid: string): Promise<{ messages: unknown; hasMore: boolean } | null> {
  const db = await dbs.conversations();
  const found = (await requestResult(db.transaction(RECENT, 'readonly').objectStore(RECENT).get(keyText(account, cid)))) as
    | { messages?: unknown; hasMore?: unknown }
    | undefined;
  return found ? { messages: found.messages, hasMore: found.hasMore === true } : null;
}

function collectDescending(index: IDBIndex, range: IDBKeyRange, limit: number): Promise<{ messages: Message[]; more: boolean }> {
  return new Promise((resolve, reject) => {
    const messages: Message[] = [];
    const request = index.openCursor(range, 'prev');
    request.onerror = () => reject(request.error ?? new Error('The local message read failed.'));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve({ messages, more: false });
      if (messages.length === limit) return resolve({ messages, more: true });
      messages.push((cursor.value as { message: Message }).message);
      cursor.continue();
    };
  });
}

/**
 * The newest stored messages (or those older than `beforeSeq`), oldest first, or null when the
 * conversation was never stored. A conversation only the legacy database holds is moved over first.
 */
export async function readThread(
  dbs: MessageDatabases,
  account: string,
  cid: string,
  now: number,
  beforeSeq?: number,
): Promise<MessagePage | null> {
  const key = keyText(account, cid);
  const db = await dbs.main();
  const existing = await requestResult(db.transaction(THREADS, 'readonly').objectStore(THREADS).getKey(key));
  if (existing === undefined) {
    const legacy = await legacyRecent(dbs, account, cid);
    if (legacy) await writeThread(dbs, account, cid, legacy.messages, legacy.hasMore, now);
  }
  const tx = db.transaction([MESSAGES, THREADS], 'readonly');
  const thread = (await requestResult(tx.objectStore(THREADS).get(key))) as ThreadRecord | undefined;
  const older = beforeSeq !== undefined;
  const range = IDBKeyRange.bound([account, cid, -PENDING_SEQ], [account, cid, beforeSeq ?? PENDING_SEQ], false, older);
  const { messages, more } = await collectDescending(tx.objectStore(MESSAGES).index('conversation_seq'), range, older ? OLDER_READ_LIMIT : READ_LIMIT);
  if (!thread) return null;
  return { messages: messages.reverse(), hasMore: more || thread.hasMore === true };
}

export async function readBaseline(dbs: MessageDatabases, account: string, cid: string): Promise<SyncBaseline | null> {
  const db = await dbs.main();
  const thread = (await requestResult(db.transaction(THREADS, 'readonly').objectStore(THREADS).get(keyText(account, cid)))) as
    | ThreadRecord
    | undefined;
  return thread?.sync ?? null;
}

/** Deletes the records of `store` whose key text is an array starting with the account. */
function deleteByKeyAccount(store: IDBObjectStore, account: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = store.openCursor();
    request.onerror = () => reject(request.error ?? new Error('The local database request failed.'));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve();
      if (firstKeyPart(cursor.key) === account) cursor.delete();
      cursor.continue();
    };
  });
}

function firstKeyPart(key: IDBValidKey): unknown {
  if (typeof key !== 'string') return undefined;
  try {
    const parts: unknown = JSON.parse(key);
    return Array.isArray(parts) ? parts[0] : undefined;
  } catch {
    return undefined;
  }
}

export async function removeThread(dbs: MessageDatabases, account: string, cid: string): Promise<null> {
  const db = await dbs.main();
  const tx = db.transaction([MESSAGES, THREADS], 'readwrite', STRICT);
  const done = transactionDone(tx);
  const ofConversation = (record: Record<string, unknown>) => record.cid === cid;
  await Promise.all([
    deleteByIndex(tx.objectStore(MESSAGES), 'account', account, ofConversation),
    deleteByIndex(tx.objectStore(THREADS), 'account', account, ofConversation),
  ]);
  await done;
  const legacy = await dbs.conversations();
  const legacyTx = legacy.transaction(RECENT, 'readwrite', STRICT);
  legacyTx.objectStore(RECENT).delete(keyText(account, cid));
  await transactionDone(legacyTx);
  return null;
}

async function clearListStores(dbs: MessageDatabases, account: string): Promise<void> {
  const lists = await dbs.chatLists();
  const tx = lists.transaction(LISTS, 'readwrite', STRICT);
  await deleteByKeyAccount(tx.objectStore(LISTS), account);
  await transactionDone(tx);
  const legacy = await dbs.conversations();
  if (!legacy.objectStoreNames.contains(LISTS)) return;
  const legacyTx = legacy.transaction(LISTS, 'readwrite', STRICT);
  await deleteByKeyAccount(legacyTx.objectStore(LISTS), account);
  await transactionDone(legacyTx);
}

export async function clearAccount(dbs: MessageDatabases, account: string): Promise<null> {
  const db = await dbs.main();
  const tx = db.transaction([MESSAGES, THREADS], 'readwrite', STRICT);
  const done = transactionDone(tx);
  await Promise.all([deleteByIndex(tx.objectStore(MESSAGES), 'account', account), deleteByIndex(tx.objectStore(THREADS), 'account', account)]);
  await done;
  const legacy = await dbs.conversations();
  const legacyTx = legacy.transaction(RECENT, 'readwrite', STRICT);
  await deleteByKeyAccount(legacyTx.objectStore(RECENT), account);
  await transactionDone(legacyTx);
  await clearListStores(dbs, account);
  return null;
}

export async function clearLists(dbs: MessageDatabases, account: string): Promise<null> {
  await clearListStores(dbs, account);
  return null;
}

export async function readList(dbs: MessageDatabases, account: string, viewKey: string): Promise<ListSnapshot | null> {
  const key = keyText(account, viewKey);
  const lists = await dbs.chatLists();
  const found = (await requestResult(lists.transaction(LISTS, 'readonly').objectStore(LISTS).get(key))) as ListSnapshot | undefined;
  if (found) return found;
  // Snapshots written before the lists had their own database.
  const legacy = await dbs.conversations();
  if (!legacy.objectStoreNames.contains(LISTS)) return null;
  const old = (await requestResult(legacy.transaction(LISTS, 'readonly').objectStore(LISTS).get(key))) as ListSnapshot | undefined;
  return old ?? null;
}

export async function writeList(dbs: MessageDatabases, account: string, viewKey: string, snapshot: unknown, now: number): Promise<null> {
  const lists = await dbs.chatLists();
  const tx = lists.transaction(LISTS, 'readwrite', STRICT);
  tx.objectStore(LISTS).put({ key: keyText(account, viewKey), account, at: now, snapshot } satisfies ListSnapshot);
  await transactionDone(tx);
  return null;
}
