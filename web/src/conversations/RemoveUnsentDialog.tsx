/** The confirmation before an unsent message's local copy is removed. */
import { UNSENT_TEXTS } from '../stores';
import { Dialog, DialogActions } from '../ui/Dialog';

export function RemoveUnsentDialog({ onCancel, onConfirm }: { onCancel(): void; onConfirm(): void }) {
  const texts = UNSENT_TEXTS.confirmRemove;
  return (
    <Dialog open onOpenChange={(open) => !open && onCancel()} title={texts.title} description={texts.body} className="remove-unsent-dialog">
      <DialogActions>
        <button type="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="danger" onClick={onConfirm}>
          {texts.confirm}
        </button>
      </DialogActions>
    </Dialog>
  );
}
