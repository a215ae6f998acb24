/**
 * The browser lock that lets one tab at a time download an account's chats. Only a free lock is
 * taken: a tab that finds it held skips its run instead of queueing behind the holder.
 */

/** The part of the Web Locks API used here (`navigator.locks`). */
export interface LockManagerLike {
  request<T>(name: string, options: { ifAvailable?: boolean }, callback: (lock: unknown) => Promise<T> | T): Promise<T>;
}

/** Runs `task` while holding the named lock; false (and nothing run) when another holder has it. */
export type LockRunner = (name: string, task: () => Promise<void>) => Promise<boolean>;

export function lockRunner(locks: LockManagerLike | null | undefined): LockRunner {
  if (!locks) {
    // Without the Locks API every tab syncs; the store worker still serialises its writes.
    return async (_name, task) => {
      await task();
      return true;
    };
  }
  return async (name, task) => {
    let ran = false;
    await locks.request(name, { ifAvailable: true }, async (lock) => {
      if (lock === null) return;
      ran = true;
      await task();
    });
    return ran;
  };
}

export function browserLocks(): LockRunner {
  const locks = typeof navigator === 'undefined' ? null : ((navigator as { locks?: LockManagerLike }).locks ?? null);
  return lockRunner(locks);
}

export const messageSyncLockName = (account: string): string => `moxlin.message-sync.${account}`;
