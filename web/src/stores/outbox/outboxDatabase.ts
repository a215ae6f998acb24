/** The outbox's database `moxlin.outbox.v1`: unsent messages keyed by account and message id. */
import { openDatabase } from '../idb';
import { OUTBOX_BLOCKED } from './outboxTexts';

export const OUTBOX_DB = 'moxlin.outbox.v1';
export const OUTBOX_MESSAGES = 'messages';

/**
 * Opens the outbox. When an older page holds the database at another version the open fails
 * with a sentence that says what to do, rather than waiting without end.
 */
export function openOutbox(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let blocked = false;
    openDatabase(factory, OUTBOX_DB, {
      version: 1,
      upgrade: (db) => {
        if (db.objectStoreNames.contains(OUTBOX_MESSAGES)) return;
        db.createObjectStore(OUTBOX_MESSAGES, { keyPath: 'key' }).createIndex('account', 'account');
      },
      onBlocked: () => {
        blocked = true;
        reject(new Error(OUTBOX_BLOCKED));
      },
    }).then(
      (db) => {
        // The other page let go after we gave up on it: this connection is not needed.
        if (blocked) db.close();
        else resolve(db);
      },
      reject,
    );
  });
}
