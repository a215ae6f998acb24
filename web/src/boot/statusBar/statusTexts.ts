/**
 * Every text of the desktop status bar and the sync details, chosen from the sync status, the
 * connection and the outbox count. Kept apart from the components so the rules read in one place.
 */
import type { RetryOutcome, SyncDomain, SyncEntry, SyncIncident } from '../../stores/sync/syncStatus';

export interface StatusInput {
  online: boolean;
  /** The realtime client of the account is connected. */
  connected: boolean;
  entries: Partial<Record<SyncDomain, SyncEntry>>;
  incident: SyncIncident | null;
  /** Messages waiting in the outbox. */
  queued: number;
}

export const STATUS_TEXTS = {
  connected: 'Connected',
  reconnecting: 'Reconnecting',
  offline: 'Offline',
  attention: 'Sync needs attention',
  syncing: 'Syncing chats and tasks',
  synced: 'Chats and tasks synced',
  preparing: 'Preparing local data',
  resumesOnline: 'Sync resumes when online',
  retry: 'Retry sync',
  retrying: 'Retrying…',
  feedback: 'Feedback',
  feedbackNotBuilt: 'The feedback panel is not available in this build yet.',
} as const;

export const DETAILS_TEXTS = {
  title: 'Sync details',
  connected: 'Moxlin is connected for live updates. ',
  upToDate: 'The affected data on this device is up to date.',
  notFinished: 'Background sync couldn’t finish updating the local copy of the items below.',
  recovered: 'Sync recovered.',
  offline: 'You’re offline. Sync can retry when your connection returns.',
  retrying: 'Retry in progress.',
  stillFailing: 'Some data still needs attention. You can retry or report the issue.',
  notAllowed: 'Sync is updating. You can report the issue to Moxlin.',
  canRetry: 'You can retry now or report the issue to Moxlin.',
  close: 'Close',
  report: 'Report this sync issue',
} as const;

export const DOMAIN_LABELS: Record<SyncDomain, string> = { messages: 'Chats', tasks: 'Tasks' };

export const connectionText = (online: boolean, connected: boolean): string =>
  !online ? STATUS_TEXTS.offline : connected ? STATUS_TEXTS.connected : STATUS_TEXTS.reconnecting;

export const queuedText = (n: number): string => (n === 1 ? '1 message queued' : `${n} messages queued`);

export const isOpenIncident = (incident: SyncIncident | null): incident is SyncIncident => !!incident && !incident.recovered;

export type SyncLine =
  | { kind: 'attention'; text: string }
  | { kind: 'queued'; text: string }
  | { kind: 'syncing'; text: string }
  | { kind: 'synced'; text: string }
  | { kind: 'preparing'; text: string }
  | { kind: 'offline'; text: string };

/** The sync text of the bar (the queued count that follows an open incident is separate). */
export function syncLine({ online, entries, incident, queued }: StatusInput): SyncLine {
  if (isOpenIncident(incident)) return { kind: 'attention', text: STATUS_TEXTS.attention };
  if (queued > 0) return { kind: 'queued', text: queuedText(queued) };
  if (!online) return { kind: 'offline', text: STATUS_TEXTS.resumesOnline };
  const reported = Object.values(entries);
  if (reported.some((e) => e.busy || e.pending > 0)) return { kind: 'syncing', text: STATUS_TEXTS.syncing };
  if (reported.length >= 2 && reported.every((e) => e.lastSynced > 0)) return { kind: 'synced', text: STATUS_TEXTS.synced };
  return { kind: 'preparing', text: STATUS_TEXTS.preparing };
}

/** The state of one domain of the incident in the details. */
export function domainStatus(domain: SyncDomain, entry: SyncEntry | undefined, incident: SyncIncident): string {
  if (incident.retrying.includes(domain)) return 'Retrying…';
  if (entry?.failed) return 'Needs attention';
  if (entry && (entry.busy || entry.pending > 0)) return 'Updating…';
  return 'Up to date';
}

export interface DetailsInput extends StatusInput {
  incident: SyncIncident;
  retryAllowed: boolean;
  outcome: RetryOutcome;
}

export interface DetailsTexts {
  summary: string;
  rows: { domain: SyncDomain; label: string; status: string }[];
  queued: string | null;
  statusLine: string;
  showRetry: boolean;
  retryText: string;
}

export function detailsTexts(input: DetailsInput): DetailsTexts {
  const { incident, online, connected, queued, entries, retryAllowed, outcome } = input;
  const retrying = incident.retrying.length > 0;
  const statusLine = incident.recovered
    ? DETAILS_TEXTS.recovered
    : !online
      ? DETAILS_TEXTS.offline
      : retrying
        ? DETAILS_TEXTS.retrying
        : outcome === 'still_failing'
          ? DETAILS_TEXTS.stillFailing
          : !retryAllowed
            ? DETAILS_TEXTS.notAllowed
            : DETAILS_TEXTS.canRetry;
  return {
    summary: `${online && connected ? DETAILS_TEXTS.connected : ''}${incident.recovered ? DETAILS_TEXTS.upToDate : DETAILS_TEXTS.notFinished}`,
    rows: incident.domains.map((domain) => ({ domain, label: DOMAIN_LABELS[domain], status: domainStatus(domain, entries[domain], incident) })),
    queued: queued > 0 ? (queued === 1 ? '1 message queued for sending.' : `${queued} messages queued for sending.`) : null,
    statusLine,
    showRetry: !incident.recovered,
    retryText: retrying ? STATUS_TEXTS.retrying : STATUS_TEXTS.retry,
  };
}
