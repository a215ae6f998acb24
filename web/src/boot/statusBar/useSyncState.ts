/** The sync status of one account as the bar shows it, re-read whenever the registry announces a change. */
import { useEffect, useState } from 'react';
import { SYNC_PROGRESS_EVENT, type RetryOutcome, type SyncDomain, type SyncEntry, type SyncIncident, type SyncStatusRegistry } from '../../stores/sync/syncStatus';

export interface SyncState {
  online: boolean;
  entries: Partial<Record<SyncDomain, SyncEntry>>;
  incident: SyncIncident | null;
  retryAllowed: boolean;
  outcome: RetryOutcome;
}

export const browserOnline = (): boolean => typeof navigator === 'undefined' || navigator.onLine !== false;

function read(registry: SyncStatusRegistry, account: string, online: () => boolean): SyncState {
  const incident = registry.incidentOf(account);
  return {
    online: online(),
    entries: registry.entriesOf(account),
    incident,
    retryAllowed: registry.retryAllowed(account),
    outcome: registry.retryOutcome(account, incident?.domains ?? []),
  };
}

export function useSyncState(registry: SyncStatusRegistry, account: string, online: () => boolean = browserOnline): SyncState {
  const [state, setState] = useState(() => read(registry, account, online));
  useEffect(() => {
    const refresh = () => setState(read(registry, account, online));
    const progress = (event: Event) => {
      if ((event as CustomEvent<{ account?: unknown }>).detail?.account === account) refresh();
    };
    refresh();
    window.addEventListener(SYNC_PROGRESS_EVENT, progress);
    window.addEventListener('online', refresh);
    window.addEventListener('offline', refresh);
    return () => {
      window.removeEventListener(SYNC_PROGRESS_EVENT, progress);
      window.removeEventListener('online', refresh);
      window.removeEventListener('offline', refresh);
    };
  }, [registry, account, online]);
  return state;
}
