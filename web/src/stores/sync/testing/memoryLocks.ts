/**
 * An in-memory lock manager with the Web Locks request semantics the sync relies on (exclusive
 * locks by name, `ifAvailable` answering null at once when held, waiting requests granted in
 * order). jsdom and Node have no `navigator.locks`; several schedulers sharing one of these behave
 * as tabs of one browser profile.
 */
import type { LockManagerLike } from '../locks';

export class MemoryLockManager implements LockManagerLike {
  private readonly held = new Map<string, Promise<void>>();
  readonly granted: string[] = [];

  async request<T>(name: string, options: { ifAvailable?: boolean }, callback: (lock: unknown) => Promise<T> | T): Promise<T> {
    if (options.ifAvailable && this.held.has(name)) return callback(null);
    while (this.held.has(name)) await this.held.get(name);
    let release!: () => void;
    this.held.set(name, new Promise<void>((resolve) => (release = resolve)));
    this.granted.push(name);
    try {
      return await callback({ name, mode: 'exclusive' });
    } finally {
      this.held.delete(name);
      release();
    }
  }
}
