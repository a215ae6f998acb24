/** A small modal dialog: labelled by its heading, focus moved into it and kept there. */
import { useEffect, useId, useRef, type KeyboardEvent, type ReactNode } from 'react';
import './session.css';

const FOCUSABLE = 'button, input, a[href], [tabindex]:not([tabindex="-1"])';

export function Modal({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    box.current?.querySelector<HTMLElement>(FOCUSABLE)?.focus();
  }, []);

  // Tab cycles inside the dialog: the page behind it cannot be used until it is answered.
  const keepFocus = (event: KeyboardEvent) => {
    if (event.key !== 'Tab' || !box.current) return;
    const items = [...box.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
    if (items.length === 0) return;
    const first = items[0]!;
    const last = items[items.length - 1]!;
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div className="session-modal-backdrop">
      <div ref={box} className={`session-modal ${className ?? ''}`} role="dialog" aria-modal="true" aria-labelledby={titleId} onKeyDown={keepFocus}>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}
