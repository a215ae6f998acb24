/** The meeting page's two questions: continuing a call here, and ending it for everyone. */
import { useId, type ReactNode } from 'react';
import { Dialog, DialogActions } from '../ui/Dialog';

export function ContinueHereDialog({ open, onChoose }: { open: boolean; onChoose(mode: 'add' | 'transfer' | null): void }) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onChoose(null)} title="Continue this call here?" size="medium">
      <div className="continue-choices">
        <Choice title="Add this device without audio" onChoose={() => onChoose('add')}>
          Your other device stays in the call. Microphone, camera and call audio start off here.
        </Choice>
        <Choice title="Transfer to this device" onChoose={() => onChoose('transfer')}>
          Your other device leaves after this device connects.
        </Choice>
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

/** A choice named by its title and described by the sentence under it. */
function Choice({ title, children, onChoose }: { title: string; children: ReactNode; onChoose(): void }) {
  const id = useId();
  return (
    <button type="button" className="continue-choice" aria-labelledby={`${id}-title`} aria-describedby={`${id}-text`} onClick={onChoose}>
      <strong id={`${id}-title`}>{title}</strong>
      <span id={`${id}-text`} className="muted">
        {children}
      </span>
    </button>
  );
}
