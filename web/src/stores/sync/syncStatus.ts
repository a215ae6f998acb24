/**
 * The sync status registry of this page: per account and domain how much waits, whether it runs
 * and whether it failed, and the sync incident that a failure opens. Chat sync and task sync
 * report here; the status bar, the sync details and feedback reports read from here. A change is
 * announced as `moxlin:sync-progress` for the account.
 */

export type SyncDomain = 'messages' | 'tasks';
export const SYNC_DOMAINS: readonly SyncDomain[] = ['messages', 'tasks'];

export interface SyncEntry {
  pending: number;
  busy: boolean;
  failed: boolean;
  /** Last complete sync, ms; 0 = never. */
  lastSynced: number;
}

export const EMPTY_ENTRY: SyncEntry = Object.freeze({ pending: 0, busy: false, failed: false, lastSynced: 0 });

export interface SyncIncident {
  id: string;
  /** Domains that failed during the incident. */
  domains: SyncDomain[];
  /** Domains whose user-requested retry is running. */
  retrying: SyncDomain[];
  /** Domains a retry was requested for. */
  attempted: SyncDomain[];
  /** Domains that succeeded again. */
  resolved: SyncDomain[];
  /** Every domain of `domains` is resolved. */
  recovered: boolean;
}

export type RetryOutcome = 'in_progress' | 'not_requested' | 'partially_retried' | 'recovered' | 'still_failing';

export const SYNC_PROGRESS_EVENT = 'moxlin:sync-progress';
export const RETRY_SYNC_EVENT = 'moxlin:retry-sync';

export interface RetrySyncDetail {
  account: string;
  domains: SyncDomain[];
  /** Each handler that starts a retry adds its domain. */
  accepted: Set<SyncDomain>;
}

export type RetryHandler = () => void;

export interface SyncStatusOptions {
  events?: EventTarget;
  online?: () => boolean;
  newId?: () => string;
}

const browserOnline = () => typeof navigator === 'undefined' || navigator.onLine !== false;

function addTo(list: SyncDomain[], domain: SyncDomain): boolean {
  if (list.includes(domain)) return false;
  list.push(domain);
  return true;
}

function removeFrom(list: SyncDomain[], domain: SyncDomain): boolean {
  const at = list.indexOf(domain);
  if (at < 0) return false;
  list.splice(at, 1);
  return true;
}

export class SyncStatusRegistry {
  private readonly entries = new Map<string, Map<SyncDomain, SyncEntry>>();
  private readonly incidents = new Map<string, SyncIncident>();
  private readonly events: EventTarget;
  private readonly online: () => boolean;
  private readonly newId: () => string;

  constructor(options: SyncStatusOptions = {}) {
    this.events = options.events ?? globalThis;
    this.online = options.online ?? browserOnline;
    this.newId = options.newId ?? (() => crypto.randomUUID());
  }

  /** Merges `patch` into the domain's entry and moves the account's incident along. */
  update(account: string, domain: SyncDomain, patch: Partial<SyncEntry>, retryStillPending = false): void {
    const domains = this.entries.get(account) ?? new Map<SyncDomain, SyncEntry>();
    const old = domains.get(domain) ?? EMPTY_ENTRY;
    const merged: SyncEntry = { ...old, ...definedFields(patch) };
    let changed = !domains.has(domain) || (Object.keys(merged) as (keyof SyncEntry)[]).some((k) => merged[k] !== old[k]);
    if (changed) {
      domains.set(domain, merged);
      this.entries.set(account, domains);
    }

    let incident = this.incidents.get(account);
    if (merged.failed && (!incident || incident.recovered)) {
      incident = { id: this.newId(), domains: [], retrying: [], attempted: [], resolved: [], recovered: false };
      this.incidents.set(account, incident);
      changed = true;
    }
    if (incident && this.advance(incident, domain, patch, merged, retryStillPending)) changed = true;
    if (changed) this.announce(account);
  }

  private advance(incident: SyncIncident, domain: SyncDomain, patch: Partial<SyncEntry>, merged: SyncEntry, retryStillPending: boolean): boolean {
    let changed = false;
    if (merged.failed) {
      if (addTo(incident.domains, domain)) changed = true;
      if (removeFrom(incident.resolved, domain)) {
        removeFrom(incident.attempted, domain);
        changed = true;
      }
    }
    const finished = patch.busy === false && patch.failed !== undefined;
    if (finished && !retryStillPending && (merged.failed || merged.pending === 0) && removeFrom(incident.retrying, domain)) changed = true;
    if (incident.domains.includes(domain) && patch.busy === false && patch.failed === false && merged.pending === 0 && addTo(incident.resolved, domain)) {
      changed = true;
    }
    const recovered = incident.domains.length > 0 && incident.domains.every((d) => incident.resolved.includes(d));
    if (recovered !== incident.recovered) {
      incident.recovered = recovered;
      changed = true;
    }
    return changed;
  }

  /** The account's entries by domain (only domains that reported). */
  entriesOf(account: string): Partial<Record<SyncDomain, SyncEntry>> {
    return Object.fromEntries([...(this.entries.get(account) ?? new Map<SyncDomain, SyncEntry>())].map(([d, e]) => [d, { ...e }]));
  }

  entryOf(account: string, domain: SyncDomain): SyncEntry {
    return { ...(this.entries.get(account)?.get(domain) ?? EMPTY_ENTRY) };
  }

  /** A copy of the account's incident (open or recovered), or null. */
  incidentOf(account: string): SyncIncident | null {
    const incident = this.incidents.get(account);
    return incident
      ? { ...incident, domains: [...incident.domains], retrying: [...incident.retrying], attempted: [...incident.attempted], resolved: [...incident.resolved] }
      : null;
  }

  failedDomains(account: string): SyncDomain[] {
    return SYNC_DOMAINS.filter((d) => this.entries.get(account)?.get(d)?.failed === true);
  }

  retryAllowed(account: string): boolean {
    const incident = this.incidents.get(account);
    const failed = this.failedDomains(account);
    return (
      this.online() &&
      !!incident &&
      incident.retrying.length === 0 &&
      failed.length > 0 &&
      failed.every((d) => this.entries.get(account)?.get(d)?.busy !== true)
    );
  }

  /** Asks every handler of a failed domain to retry; false when a retry is not allowed now. */
  requestRetry(account: string): boolean {
    if (!this.retryAllowed(account)) return false;
    const incident = this.incidents.get(account)!;
    const domains = this.failedDomains(account);
    incident.retrying = [...domains];
    const detail: RetrySyncDetail = { account, domains: [...domains], accepted: new Set() };
    this.events.dispatchEvent(new CustomEvent(RETRY_SYNC_EVENT, { detail }));
    // A domain nobody answered for is not retrying: its sync does not run in this page.
    incident.retrying = incident.retrying.filter((d) => detail.accepted.has(d));
    for (const d of incident.retrying) addTo(incident.attempted, d);
    this.announce(account);
    return true;
  }

  /** Runs `retry` when a retry is requested for this account and domain; returns the remover. */
  onRetry(account: string, domain: SyncDomain, retry: RetryHandler): () => void {
    const listener = (event: Event) => {
      const detail = (event as CustomEvent<RetrySyncDetail>).detail;
      if (!detail || detail.account !== account || !detail.domains.includes(domain)) return;
      detail.accepted.add(domain);
      retry();
    };
    this.events.addEventListener(RETRY_SYNC_EVENT, listener);
    return () => this.events.removeEventListener(RETRY_SYNC_EVENT, listener);
  }

  /** How the user's retry went for these domains of the account's incident. */
  retryOutcome(account: string, domains: readonly SyncDomain[]): RetryOutcome {
    const incident = this.incidents.get(account);
    if (!incident) return 'not_requested';
    if (domains.some((d) => incident.retrying.includes(d))) return 'in_progress';
    const attempted = domains.filter((d) => incident.attempted.includes(d)).length;
    if (attempted === 0) return 'not_requested';
    if (attempted < domains.length) return 'partially_retried';
    return incident.recovered ? 'recovered' : 'still_failing';
  }

  /** Forgets an account (signed out). */
  forget(account: string): void {
    const had = this.entries.has(account) || this.incidents.has(account);
    this.entries.delete(account);
    this.incidents.delete(account);
    if (had) this.announce(account);
  }

  private announce(account: string): void {
    this.events.dispatchEvent(new CustomEvent(SYNC_PROGRESS_EVENT, { detail: { account } }));
  }
}

function definedFields(patch: Partial<SyncEntry>): Partial<SyncEntry> {
  return Object.fromEntries(Object.entries(patch).filter(([, v]) => v !== undefined)) as Partial<SyncEntry>;
}

let shared: SyncStatusRegistry | null = null;

/** The page's one registry. */
export function syncStatus(): SyncStatusRegistry {
  shared ??= new SyncStatusRegistry();
  return shared;
}
