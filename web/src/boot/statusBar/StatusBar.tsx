/**
 * The desktop status bar (28 px at the foot of every window with the application frame): the
 * connection, the sync state with its "Sync needs attention" and "Retry sync", the queued
 * messages, "Feedback" and the application's version.
 */
import { CircleDashed, Clock, CloudCheck, CloudOff, RefreshCw, TriangleAlert, type LucideIcon } from 'lucide-react';
import { useEffect, useState } from 'react';
import { hostAppVersion } from '../../bridge/appVersion';
import { useRealtime } from '../../realtime/RealtimeProvider';
import { useSignedInUserId } from '../../session/SessionProvider';
import { outbox } from '../../stores/outbox/outboxClient';
import { syncIncidentRecord } from '../../stores/sync/syncFigures';
import { syncStatus, type SyncStatusRegistry } from '../../stores/sync/syncStatus';
import { useFlash } from '../../flash/FlashProvider';
import { openFeedback as openFeedbackPanel, type OpenFeedbackRequest } from './openFeedback';
import { STATUS_TEXTS, connectionText, isOpenIncident, queuedText, syncLine, type SyncLine } from './statusTexts';
import { SyncDetailsDialog } from './SyncDetailsDialog';
import { useQueuedCount } from './useQueuedCount';
import { browserOnline, useSyncState } from './useSyncState';
import './statusBar.css';

export interface StatusBarViewProps {
  account: string;
  connected: boolean;
  registry: SyncStatusRegistry;
  countQueued(account: string): Promise<number>;
  version(): Promise<string | null>;
  /** True when a feedback panel took the request. */
  openFeedback(request: OpenFeedbackRequest): boolean;
  notify(text: string): void;
  online?: () => boolean;
}

// A still mark for each sync state: the host draws with software GL, where an endless animation
// in the bar would cost CPU for as long as the window is open.
const SYNC_ICONS: Record<SyncLine['kind'], LucideIcon> = {
  attention: TriangleAlert,
  queued: Clock,
  syncing: RefreshCw,
  synced: CloudCheck,
  preparing: CircleDashed,
  offline: CloudOff,
};

function useVersion(version: () => Promise<string | null>): string | null {
  const [value, setValue] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    version().then(
      (v) => current && setValue(v),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [version]);
  return value;
}

export function StatusBarView(props: StatusBarViewProps) {
  const { account, connected, registry } = props;
  const sync = useSyncState(registry, account, props.online ?? browserOnline);
  const queued = useQueuedCount(account, props.countQueued);
  const version = useVersion(props.version);
  const [detailsOpen, setDetailsOpen] = useState(false);
  const input = { online: sync.online, connected, entries: sync.entries, incident: sync.incident, queued };
  const line = syncLine(input);
  const incident = isOpenIncident(sync.incident) ? sync.incident : null;
  const retrying = !!incident && incident.retrying.length > 0;
  const live = sync.online && connected;
  const SyncIcon = SYNC_ICONS[line.kind];

  const feedback = (request: OpenFeedbackRequest) => {
    if (!props.openFeedback(request)) props.notify(STATUS_TEXTS.feedbackNotBuilt);
  };
  const report = () => {
    const record = syncIncidentRecord(registry, account);
    feedback(record ? { account, syncIncident: record } : { account });
  };

  return (
    <footer className="desktop-status-bar" aria-label="Status">
      <span className="status-connection">
        <span className={live ? 'status-dot live' : 'status-dot'} aria-hidden="true" />
        {connectionText(sync.online, connected)}
      </span>
      <span className="status-sync" data-kind={line.kind}>
        <SyncIcon size={13} aria-hidden="true" className="status-icon" />
        {line.kind === 'attention' ? (
          <button type="button" className="status-link" onClick={() => setDetailsOpen(true)}>
            {line.text}
          </button>
        ) : (
          line.text
        )}
      </span>
      {incident && queued > 0 && <span className="status-queued">{queuedText(queued)}</span>}
      {incident && (
        <button type="button" className="status-retry" disabled={!sync.retryAllowed} onClick={() => registry.requestRetry(account)}>
          {retrying ? STATUS_TEXTS.retrying : STATUS_TEXTS.retry}
        </button>
      )}
      <span className="status-end">
        <button type="button" className="status-link" onClick={() => feedback({ account })}>
          {STATUS_TEXTS.feedback}
        </button>
        {version && <span className="status-version">Moxlin {version}</span>}
      </span>
      {detailsOpen && sync.incident && (
        <SyncDetailsDialog
          details={{ ...input, incident: sync.incident, retryAllowed: sync.retryAllowed, outcome: sync.outcome }}
          onClose={() => setDetailsOpen(false)}
          onReport={report}
          onRetry={() => registry.requestRetry(account)}
        />
      )}
    </footer>
  );
}

const countQueued = (account: string) => outbox().count(account);

/** The bar for the tab's signed-in account; an empty bar while nobody is signed in. */
export function DesktopStatusBar() {
  const account = useSignedInUserId();
  const { connected } = useRealtime();
  const flash = useFlash();
  if (!account) return <footer className="desktop-status-bar" aria-label="Status" />;
  return (
    <StatusBarView
      key={account}
      account={account}
      connected={connected}
      registry={syncStatus()}
      countQueued={countQueued}
      version={hostAppVersion}
      openFeedback={openFeedbackPanel}
      notify={flash.show}
    />
  );
}
