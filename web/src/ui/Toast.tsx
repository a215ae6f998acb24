/**
 * A short message floating at the foot of the window. The live region is always in the page,
 * so a screen reader hears each new text politely; the card shows only while there is a text.
 * The timing belongs to the caller (one message at a time, gone after its moment), which is why
 * this is not the toast primitive of the dialog library: that one pauses its timer under the
 * pointer and mounts its announcer late.
 */
import './toast.css';

export function Toast({ text, className }: { text: string | null; className?: string }) {
  return (
    <div className={`ui-toast-region ${className ?? ''}`} role="status" aria-live="polite">
      {text !== null && <div className="ui-toast">{text}</div>}
    </div>
  );
}
