/** "Sync details": what failed, how each affected area stands, and the retry and report buttons. */
import { Dialog, DialogActions } from '../../ui/Dialog';
import { DETAILS_TEXTS, detailsTexts, type DetailsInput } from './statusTexts';

export interface SyncDetailsDialogProps {
  details: DetailsInput;
  onClose(): void;
  onReport(): void;
  onRetry(): void;
}

export function SyncDetailsDialog({ details, onClose, onReport, onRetry }: SyncDetailsDialogProps) {
  const texts = detailsTexts(details);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title={DETAILS_TEXTS.title} description={texts.summary} size="medium" className="sync-details">
      <ul className="sync-details-rows">
        {texts.rows.map((row) => (
          <li key={row.domain} data-domain={row.domain}>
            <span>{row.label}</span> <span className="sync-details-state">{row.status}</span>
          </li>
        ))}
      </ul>
      {texts.queued && <p className="sync-details-queued">{texts.queued}</p>}
      <p className="sync-details-status" role="status">
        {texts.statusLine}
      </p>
      <DialogActions>
        <button type="button" onClick={onClose}>
          {DETAILS_TEXTS.close}
        </button>
        <button type="button" onClick={onReport}>
          {DETAILS_TEXTS.report}
        </button>
        {texts.showRetry && (
          <button type="button" className="primary" onClick={onRetry} disabled={!details.retryAllowed}>
            {texts.retryText}
          </button>
        )}
      </DialogActions>
    </Dialog>
  );
}
