/**
 * The message store's databases: its own `moxlin.messageStore.v1` and the two older ones it still
 * reads and clears. Connections open on first use and are kept; a failed open is tried again on
 * the next use.
 */
import { openDatabase, openWithStore } from '../idb';

export const MESSAGE_STORE_DB = 'moxlin.messageStore.v1';
export const LEGACY_CONVERSATIONS_DB = 'moxlin.conversations.v1';
export const CHAT_LISTS_DB = 'moxlin.chatLists.v1';

export const MESSAGES = 'messages';
export const THREADS = 'threads';
export const RECENT = 'recent';
export const LISTS = 'lists';

function createSchema(db: IDBDatabase): void {
  if (!db.objectStoreNames.contains(MESSAGES)) {
    const messages = db.createObjectStore(MESSAGES, { keyPath: 'key' });
    messages.createIndex('account', 'account');
    messages.createIndex('conversation_seq', ['account', 'cid', 'seq']);
  }
  if (!db.objectStoreNames.contains(THREADS)) {
    const threads = db.createObjectStore(THREADS, { keyPath: 'key' });
    threads.createIndex('account', 'account');
  }
}

export interface MessageDatabases {
  main(): Promise<IDBDatabase>;
  /** The legacy database; its `recent` store exists, a `lists` store may. */
  conversations(): Promise<IDBDatabase>;
  chatLists(): Promise<IDBDatabase>;
}

function lazy(open: () => Promise<IDBDatabase>): () => Promise<IDBDatabase> {
  let pending: Promise<IDBDatabase> | null = null;
  return () => {
    pending ??= open().then((db) => {
      // A connection closed for a newer page is opened again by the next operation.
      db.addEventListener('close', () => (pending = null));
      const previous = db.onversionchange;
      db.onversionchange = (event) => {
        pending = null;
        previous?.call(db, event);
      };
      return db;
    });
    pending.catch(() => (pending = null));
    return pending;
  };
}

export function messageDatabases(factory: IDBFactory): MessageDatabases {
  return {
    main: lazy(() => openDatabase(factory, MESSAGE_STORE_DB, { version: 1, upgrade: createSchema })),
    conversations: lazy(() => openWithStore(factory, LEGACY_CONVERSATIONS_DB, RECENT)),
    chatLists: lazy(() => openWithStore(factory, CHAT_LISTS_DB, LISTS)),
  };
}
