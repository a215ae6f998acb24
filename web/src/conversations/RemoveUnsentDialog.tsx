/** The confirmation before an unsent message's local copy is removed. */
import { Modal } from '../session/Modal';
import { UNSENT_TEXTS } from '../stores';

export function RemoveUnsentDialog({ onCancel, onConfirm }: { onCancel(): void; onConfirm(): void }) {
  const texts = UNSENT_TEXTS.confirmRemove;
  return (
    <Modal title={texts.title} className="remove-unsent-dialog">
      <div onKeyDown={(event) => event.key === 'Escape' && onCancel()}>
        <p>{texts.body}</p>
        <div className="dialog-actions">
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="danger" onClick={onConfirm}>
            {texts.confirm}
          </button>
        </div>
      </div>
    </Modal>
  );
}
