/**
 * Runs the web application's message store in a page for bench/chat-store.mjs: the page's one
 * store client (memory cache, module worker, IndexedDB), the outbox, and the conversation view,
 * all as the application builds them. The driver calls the functions on `window.chatStoreBench`
 * and reads the timings they return; nothing here judges a figure.
 */
import { createMessageStore, createOutbox, ConversationView, openStores, type ConversationApi, type Message } from '../../web/src/stores';
import { quietEnvironment } from '../../web/src/stores/view/viewEnvironment';

interface Access {
  account: string;
  name: string;
  base: string;
  token: string;
}

let access: Access | null = null;
const store = createMessageStore();
const outbox = createOutbox();

function current(): Access {
  if (!access) throw new Error('The bench page was not given an account; call configure first.');
  return access;
}

/** The service calls of an open conversation, straight to the devservice with the account's token. */
function serviceApi(): ConversationApi {
  const { base, token } = current();
  const call = async <T>(method: string, path: string, body?: unknown, signal?: AbortSignal): Promise<T> => {
    const response = await fetch(`${base}/api/v1${path}`, {
      method,
      headers: { Authorization: `Bearer ${token}`, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}.`);
    return (await response.json()) as T;
  };
  return {
    get: (path, init) => call('GET', path, undefined, init?.signal),
    post: (path, body, init) => call('POST', path, body ?? {}, init?.signal),
    delete: (path) => call('DELETE', path),
  };
}

export interface SyncRun {
  count: number;
  steps: number;
  elapsedMs: number;
  /** Why the run stopped early, when it did. */
  failure: string | null;
}

/** Background sync of one conversation from nothing: sync steps until the worker says no more. */
async function syncConversation(cid: string, maxSteps = 1000): Promise<SyncRun> {
  const { account, base, token } = current();
  let count = 0;
  let steps = 0;
  const start = performance.now();
  while (steps < maxSteps) {
    const result = await store.page(account, cid, { base, token });
    steps++;
    if (!result || !('saved' in result) || result.saved !== true) {
      return { count, steps, elapsedMs: performance.now() - start, failure: `step ${steps} answered ${JSON.stringify(result)}` };
    }
    count += result.count;
    if (!result.more) break;
  }
  return { count, steps, elapsedMs: performance.now() - start, failure: steps >= maxSteps ? `still more after ${maxSteps} steps` : null };
}

/**
 * Opens a conversation in a conversation view and times the moment its state first holds
 * `expected` messages. The view asks the service for its first page at the same time, as it does
 * in the application; that page (50 messages) cannot make the count on its own.
 */
function openWithView(cid: string, expected: number): Promise<{ ms: number; count: number; status: string }> {
  const { account, name } = current();
  const view = new ConversationView({
    account,
    cid,
    author: { id: account, name, avatar_url: null },
    store,
    outbox,
    api: serviceApi(),
    environment: quietEnvironment,
  });
  return new Promise((resolve, reject) => {
    const start = performance.now();
    const limit = setTimeout(() => {
      view.close();
      reject(new Error(`The view of ${cid} held ${view.getState().messages.length} messages after 10 s, not ${expected}.`));
    }, 10_000);
    view.subscribe(() => {
      const state = view.getState();
      if (state.messages.length < expected) return;
      const ms = performance.now() - start;
      clearTimeout(limit);
      view.close();
      resolve({ ms, count: state.messages.length, status: state.status });
    });
    void view.open();
  });
}

/** The store client's read alone (memory cache, else the worker). */
async function readConversation(cid: string): Promise<{ ms: number; count: number }> {
  const start = performance.now();
  const entry = await store.read(current().account, cid);
  return { ms: performance.now() - start, count: entry?.messages.length ?? -1 };
}

/** Copies of a real message under new ids and seqs, with bodies of varied length. */
function messagesLike(template: Message, cid: string, count: number, authors: { id: string; name: string }[]): Message[] {
  const words = 'the plan for the release moves to thursday because the review found two more things to fix before we ship'.split(' ');
  const started = Date.parse('2026-11-01T09:00:00Z');
  return Array.from({ length: count }, (_, i) => {
    const author = authors[i % authors.length] ?? { id: current().account, name: current().name };
    const length = 6 + ((i * 7919) % 40);
    return {
      ...template,
      id: crypto.randomUUID(),
      conversation_id: cid,
      seq: i + 1,
      author_id: author.id,
      author_name: author.name,
      body: Array.from({ length }, (_, w) => words[(i + w) % words.length]).join(' '),
      created_at: new Date(started + i * 60_000).toISOString(),
    };
  });
}

/** Writes conversations made from a template through the store client (memory cache and database). */
async function writeConversations(template: Message, cids: string[], perConversation: number, authors: { id: string; name: string }[]): Promise<number> {
  let saved = 0;
  for (const cid of cids) {
    if (await store.write(current().account, cid, messagesLike(template, cid, perConversation, authors), false)) saved++;
  }
  return saved;
}

async function readAll(cids: string[]): Promise<number> {
  let messages = 0;
  for (const cid of cids) messages += (await store.read(current().account, cid))?.messages.length ?? 0;
  return messages;
}

async function newestStored(cid: string): Promise<Message | null> {
  const entry = await store.read(current().account, cid);
  return entry?.messages.at(-1) ?? null;
}

async function removeConversation(cid: string): Promise<void> {
  await store.remove(current().account, cid);
}

declare global {
  interface Window {
    chatStoreBench: Record<string, unknown>;
  }
}

/** What the application does once a session is known: both workers started, their databases opened. */
async function openBothStores(): Promise<{ ms: number; messages: boolean; outbox: boolean }> {
  const start = performance.now();
  const opened = await openStores({ messages: store, outbox });
  return { ms: performance.now() - start, ...opened };
}

/** The stores opening as the session becomes known and a conversation opening at the same moment (a link straight to it). */
async function openWithViewWhileStoresOpen(cid: string, expected: number): Promise<{ ms: number; count: number; status: string }> {
  void openStores({ messages: store, outbox });
  return openWithView(cid, expected);
}

window.chatStoreBench = {
  openBothStores,
  openWithViewWhileStoresOpen,
  configure(next: Access) {
    access = next;
  },
  syncConversation,
  openWithView,
  readConversation,
  writeConversations,
  readAll,
  newestStored,
  removeConversation,
};
