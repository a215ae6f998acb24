/**
 * The message store's databases: its own `moxlin.messageStore.v1` and the two older ones it still
 * reads and clears. Connections open on first use and are kept; a failed open is tried again on
 * the next use.
 */
import { keptConnection, openDatabase, openWithStore } from '../idb';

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

export function messageDatabases(factory: IDBFactory): MessageDatabases {
  return {
    main: keptConnection(() => openDatabase(factory, MESSAGE_STORE_DB, { version: 1, upgrade: createSchema })),
    conversations: keptConnection(() => openWithStore(factory, LEGACY_CONVERSATIONS_DB, RECENT)),
    chatLists: keptConnection(() => openWithStore(factory, CHAT_LISTS_DB, LISTS)),
  };
}
