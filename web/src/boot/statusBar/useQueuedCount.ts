/**
 * How many messages wait in the outbox for an account: read at start, every 5 seconds, when the
 * connection comes or goes and when the account's sync reports progress.
 */
import { useEffect, useState } from 'react';
import { SYNC_PROGRESS_EVENT } from '../../stores/sync/syncStatus';

export const QUEUED_COUNT_INTERVAL_MS = 5_000;

export function useQueuedCount(account: string, count: (account: string) => Promise<number>): number {
  const [queued, setQueued] = useState(0);
  useEffect(() => {
    let current = true;
    const refresh = () => {
      count(account).then(
        (n) => current && setQueued(Number.isFinite(n) && n > 0 ? n : 0),
        // An outbox that cannot be read keeps the last count; the messages themselves are safe.
        () => undefined,
      );
    };
    const progress = (event: Event) => {
      if ((event as CustomEvent<{ account?: unknown }>).detail?.account === account) refresh();
    };
    refresh();
    const interval = setInterval(refresh, QUEUED_COUNT_INTERVAL_MS);
    window.addEventListener('online', refresh);
    window.addEventListener('offline', refresh);
    window.addEventListener(SYNC_PROGRESS_EVENT, progress);
    return () => {
      current = false;
      clearInterval(interval);
      window.removeEventListener('online', refresh);
      window.removeEventListener('offline', refresh);
      window.removeEventListener(SYNC_PROGRESS_EVENT, progress);
    };
  }, [account, count]);
  return queued;
}
