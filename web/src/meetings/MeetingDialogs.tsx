/** The meeting page's two questions: continuing a call here, and ending it for everyone. */
import { Dialog, DialogActions } from '../ui/Dialog';

export function ContinueHereDialog({ open, onChoose }: { open: boolean; onChoose(mode: 'add' | 'transfer' | null): void }) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onChoose(null)} title="Continue this call here?" size="medium">
      <div className="continue-choices">
        <button type="button" className="continue-choice" onClick={() => onChoose('add')}>
          <strong>Add this device without audio</strong>
          <span className="muted">Your other device stays in the call. Microphone, camera and call audio start off here.</span>
        </button>
        <button type="button" className="continue-choice" onClick={() => onChoose('transfer')}>
          <strong>Transfer to this device</strong>
          <span className="muted">Your other device leaves after this device connects.</span>
        </button>
      </div>
      <DialogActions>
        <button type="button" onClick={() => onChoose(null)}>
          Cancel
        </button>
      </DialogActions>
    </Dialog>
  );
}

export function EndMeetingDialog({ open, onAnswer }: { open: boolean; onAnswer(end: boolean): void }) {
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && onAnswer(false)}
      title="End the meeting for everyone?"
      description="Anyone still in it is taken out of the call. The chat and notes stay."
    >
      <DialogActions>
        <button type="button" onClick={() => onAnswer(false)}>
          Keep it going
        </button>
        <button type="button" className="danger" onClick={() => onAnswer(true)}>
          End meeting
        </button>
      </DialogActions>
    </Dialog>
  );
}
