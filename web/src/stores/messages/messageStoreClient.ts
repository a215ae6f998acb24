/**
 * The page's message store: the memory cache in front of the message store worker. Any worker
 * failure, refusal or time-out gives null, and callers carry on without a local copy. Results that
 * arrive after the account was cleared or the conversation removed are dropped.
 */
import { Generations } from '../generations';
import { keyText } from '../idb';
import { isPending, withoutRestricted, type Message } from '../messageTypes';
import { WorkerConnection, type WorkerFactory } from '../workerConnection';
import { CACHE_MESSAGES, ConversationCache, type CacheEntry } from './memoryCache';
import type { DiscoverResult } from './discover';
import type { MessageStoreOp } from './protocol';
import type { ListSnapshot, MessagePage } from './storeOps';
import type { SyncStepResult } from './syncStep';

export const STORE_REQUEST_TIMEOUT_MS = 5_000;
export const SYNC_REQUEST_TIMEOUT_MS = 60_000;

export interface SyncRequestAccess {
  /** The API origin. */
  base: string;
  token: string | null;
}

export interface DiscoverWorkspace {
  key: string;
  scopes: string[];
}

export interface MessageStore {
  /** Starts the worker and opens its databases ahead of the first read; false when they could not be. */
  open(): Promise<boolean>;
  read(account: string, cid: string): Promise<CacheEntry | null>;
  readBefore(account: string, cid: string, seq: number): Promise<MessagePage | null>;
  write(account: string, cid: string, messages: Message[], hasMore: boolean): Promise<boolean>;
  upsert(account: string, cid: string, messages: Message[]): Promise<boolean>;
  remove(account: string, cid: string): Promise<void>;
  clearAccount(account: string): Promise<void>;
  readList(account: string, viewKey: string): Promise<ListSnapshot | null>;
  writeList(account: string, viewKey: string, snapshot: unknown): Promise<void>;
  clearLists(account: string): Promise<void>;
  discover(account: string, access: SyncRequestAccess, projects: DiscoverWorkspace[]): Promise<DiscoverResult | null>;
  /** One background sync step of a conversation. */
  page(account: string, cid: string, access: SyncRequestAccess): Promise<SyncStepResult | null>;
}

/** The bundled message store worker, or null where the page cannot run workers. */
export const startMessageStoreWorker: WorkerFactory = () =>
  typeof Worker === 'undefined' ? null : new Worker(new URL('./messageStore.worker.ts', import.meta.url), { type: 'module' });

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

function asPage(value: unknown): MessagePage | null {
  return isRecord(value) && Array.isArray(value.messages) ? { messages: value.messages as Message[], hasMore: value.hasMore === true } : null;
}

const bySeq = (a: Message, b: Message) => a.seq - b.seq || String(a.created_at).localeCompare(String(b.created_at));

export function createMessageStore(createWorker: WorkerFactory = startMessageStoreWorker): MessageStore {
  const connection = new WorkerConnection(createWorker, 'id');
  const cache = new ConversationCache();
  const generations = new Generations();
  /** Reads waiting on the worker, per conversation; a write meanwhile flips their flag. */
  const waitingReads = new Map<string, Set<{ wrote: boolean }>>();

  async function ask(op: MessageStoreOp, fields: Record<string, unknown>, timeoutMs = STORE_REQUEST_TIMEOUT_MS): Promise<unknown> {
    const outcome = await connection.send({ op, ...fields }, timeoutMs);
    return outcome.ok ? (outcome.reply.result ?? null) : null;
  }

  function noteWrite(account: string, cid: string): void {
    for (const waiter of waitingReads.get(keyText(account, cid)) ?? []) waiter.wrote = true;
  }

  return {
    async open() {
      return (await ask('open', {})) === true;
    },
    async read(account, cid) {
      const hit = cache.get(account, cid);
      if (hit) return hit;
      const key = keyText(account, cid);
      const waiter = { wrote: false };
      const waiters = waitingReads.get(key) ?? new Set();
      waiters.add(waiter);
      waitingReads.set(key, waiters);
      const mark = generations.mark(account, cid);
      try {
        const answer = asPage(await ask('read', { account, cid }));
        if (!generations.isCurrent(mark)) return null;
        // The write made while this read waited holds newer messages than the stored ones.
        if (waiter.wrote) return cache.get(account, cid);
        return answer ? cache.set(account, cid, answer) : null;
      } finally {
        waiters.delete(waiter);
        if (waiters.size === 0) waitingReads.delete(key);
      }
    },

    async readBefore(account, cid, seq) {
      const mark = generations.mark(account, cid);
      const answer = asPage(await ask('readBefore', { account, cid, beforeSeq: seq }));
      return generations.isCurrent(mark) ? answer : null;
    },

    async write(account, cid, messages, hasMore) {
      const delivered = messages.filter((m) => !isPending(m)).map(withoutRestricted).sort(bySeq);
      noteWrite(account, cid);
      cache.set(account, cid, { messages: delivered.slice(-CACHE_MESSAGES), hasMore: hasMore || delivered.length > CACHE_MESSAGES });
      const result = await ask('write', { account, cid, messages: delivered, hasMore });
      return isRecord(result) && result.saved === true;
    },

    async upsert(account, cid, messages) {
      cache.delete(account, cid);
      const result = await ask('write', { account, cid, messages, hasMore: true });
      return isRecord(result) && result.saved === true;
    },

    async remove(account, cid) {
      generations.raiseConversation(account, cid);
      cache.delete(account, cid);
      await ask('remove', { account, cid });
    },

    async clearAccount(account) {
      generations.raiseAccount(account);
      cache.deleteAccount(account);
      await ask('clearAccount', { account });
    },

    async readList(account, viewKey) {
      const mark = generations.mark(account);
      const result = await ask('readList', { account, cid: viewKey });
      return generations.isCurrent(mark) && isRecord(result) ? (result as unknown as ListSnapshot) : null;
    },

    async writeList(account, viewKey, snapshot) {
      await ask('writeList', { account, cid: viewKey, snapshot });
    },

    async clearLists(account) {
      generations.raiseAccount(account);
      await ask('clearLists', { account });
    },

    async discover(account, access, projects) {
      const mark = generations.mark(account);
      const result = await ask('discover', { account, base: access.base, token: access.token, projects }, SYNC_REQUEST_TIMEOUT_MS);
      return generations.isCurrent(mark) && isRecord(result) ? (result as unknown as DiscoverResult) : null;
    },

    async page(account, cid, access) {
      const result = await ask('sync', { account, cid, base: access.base, token: access.token }, SYNC_REQUEST_TIMEOUT_MS);
      return isRecord(result) ? (result as unknown as SyncStepResult) : null;
    },
  };
}

let shared: MessageStore | null = null;

/** The page's one message store (one worker per page). */
export function messageStore(): MessageStore {
  shared ??= createMessageStore();
  return shared;
}

/** Clears everything kept on this device for an account's messages; the session registers this. */
export function clearAccountData(account: string): Promise<void> {
  return messageStore().clearAccount(account);
}
