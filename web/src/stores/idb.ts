/**
 * Small promise helpers over IndexedDB, shared by the store workers. Each store worker owns its
 * database; these only turn requests and transactions into promises.
 */

export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('The local database request failed.'));
  });
}

/** Resolves when the transaction has committed; rejects when it aborted or failed. */
export function transactionDone(tx: IDBTransaction): Promise<void> {
  const done = new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new Error('The local database transaction was aborted.'));
    tx.onerror = () => undefined; // the abort that follows carries the error
  });
  // Callers await this after their requests; an abort meanwhile must not count as unhandled.
  done.catch(() => undefined);
  return done;
}

export interface OpenOptions {
  /** Omit to open whatever version exists (legacy databases). */
  version?: number;
  upgrade?(db: IDBDatabase, tx: IDBTransaction): void;
  /** Called when the open is blocked by a connection at another version. */
  onBlocked?(): void;
}

/**
 * Opens a database. Every connection closes itself when another page wants a newer version, so a
 * newer page is never stuck behind this one.
 */
export function openDatabase(factory: IDBFactory, name: string, options: OpenOptions = {}): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = options.version === undefined ? factory.open(name) : factory.open(name, options.version);
    } catch (error) {
      reject(error instanceof Error ? error : new Error('The local database could not be opened.'));
      return;
    }
    request.onupgradeneeded = () => {
      if (request.transaction) options.upgrade?.(request.result, request.transaction);
    };
    request.onblocked = () => options.onBlocked?.();
    request.onerror = () => reject(request.error ?? new Error('The local database could not be opened.'));
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
  });
}

/**
 * A connection opened on first use and kept; one that closes (a newer page wanted another
 * version) or failed to open is opened again by the next use.
 */
export function keptConnection(open: () => Promise<IDBDatabase>): () => Promise<IDBDatabase> {
  let pending: Promise<IDBDatabase> | null = null;
  return () => {
    pending ??= open().then((db) => {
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

/** A non-empty string: the form every id and key of a worker request takes. */
export const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value !== '';

/**
 * Opens a database of unknown version that must hold `store` (with key path `key`): when the store
 * is missing, reopens one version up and creates it.
 */
export async function openWithStore(factory: IDBFactory, name: string, store: string): Promise<IDBDatabase> {
  const db = await openDatabase(factory, name);
  if (db.objectStoreNames.contains(store)) return db;
  const version = db.version + 1;
  db.close();
  return openDatabase(factory, name, {
    version,
    upgrade: (upgraded) => {
      if (!upgraded.objectStoreNames.contains(store)) upgraded.createObjectStore(store, { keyPath: 'key' });
    },
  });
}

/** Deletes every record of `index` equal to `value` whose record `matches` (all when omitted). */
export function deleteByIndex(
  store: IDBObjectStore,
  index: string,
  value: IDBValidKey,
  matches: (record: Record<string, unknown>) => boolean = () => true,
): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = store.index(index).openCursor(IDBKeyRange.only(value));
    request.onerror = () => reject(request.error ?? new Error('The local database request failed.'));
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve();
      if (matches(cursor.value as Record<string, unknown>)) cursor.delete();
      cursor.continue();
    };
  });
}

/** The JSON text of an array: the key form of every local record. */
export const keyText = (...parts: unknown[]): string => JSON.stringify(parts);

/** The seq of a message still pending on this device: it sorts after every delivered message. */
export const PENDING_SEQ = Number.MAX_SAFE_INTEGER;
