/** What a feedback report tells support about sync: the totals, or one incident as it stands. */
import type { RetryOutcome, SyncDomain, SyncStatusRegistry } from './syncStatus';

export const PENDING_REPORT_CAP = 9_999;

export interface SyncFigures {
  pending: number;
  busy: boolean;
  failed: boolean;
}

export interface SyncIncidentRecord {
  id: string;
  captured_at: string;
  domains: SyncDomain[];
  retry: RetryOutcome;
}

export function syncFigures(registry: SyncStatusRegistry, account: string): SyncFigures {
  const entries = Object.values(registry.entriesOf(account));
  const pending = entries.reduce((sum, e) => sum + (Number.isFinite(e.pending) && e.pending > 0 ? e.pending : 0), 0);
  return { pending: Math.min(pending, PENDING_REPORT_CAP), busy: entries.some((e) => e.busy), failed: entries.some((e) => e.failed) };
}

/** The account's incident for a report about it, or null when there is none. */
export function syncIncidentRecord(registry: SyncStatusRegistry, account: string, now: Date = new Date()): SyncIncidentRecord | null {
  const incident = registry.incidentOf(account);
  if (!incident) return null;
  return { id: incident.id, captured_at: now.toISOString(), domains: incident.domains, retry: registry.retryOutcome(account, incident.domains) };
}
