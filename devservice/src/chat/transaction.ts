/**
 * Runs a change in one transaction that commits only when it succeeds: a failure result rolls
 * back whatever the change had already written (better-sqlite3 rolls back only on a throw).
 */
import type { Db } from '../db/database.js';
import type { Result } from '../http/failure.js';

class RolledBack {
  constructor(readonly result: Result<never>) {}
}

export function inTransaction<T>(db: Db, change: () => Result<T>): Result<T> {
  try {
    return db.transaction(() => {
      const result = change();
      if (!result.ok) throw new RolledBack(result);
      return result;
    })();
  } catch (error) {
    if (error instanceof RolledBack) return error.result;
    throw error;
  }
}
