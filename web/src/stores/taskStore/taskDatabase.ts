/**
 * The task store's database, `moxlin.taskStore.v1`: tasks per account and scope, and one record
 * per stored scope with the rest of its list answer. The connection opens on first use and is
 * kept; a failed or closed one is opened again by the next operation.
 */
import { keptConnection, openDatabase } from '../idb';

export const TASK_STORE_DB = 'moxlin.taskStore.v1';
export const TASKS = 'tasks';
export const SCOPES = 'scopes';

function createSchema(db: IDBDatabase): void {
  if (!db.objectStoreNames.contains(TASKS)) {
    const tasks = db.createObjectStore(TASKS, { keyPath: 'key' });
    tasks.createIndex('scopeKey', 'scopeKey');
    tasks.createIndex('account', 'account');
  }
  if (!db.objectStoreNames.contains(SCOPES)) {
    const scopes = db.createObjectStore(SCOPES, { keyPath: 'key' });
    scopes.createIndex('account', 'account');
    scopes.createIndex('project', ['account', 'project']);
  }
}

export type TaskDatabase = () => Promise<IDBDatabase>;

export function taskDatabase(factory: IDBFactory): TaskDatabase {
  return keptConnection(() => openDatabase(factory, TASK_STORE_DB, { version: 1, upgrade: createSchema }));
}
