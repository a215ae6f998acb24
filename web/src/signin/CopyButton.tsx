/** A button that copies a text and says whether it worked. */
import { useState, type ReactNode } from 'react';
import { copyText } from './desktopBridge';

export function CopyButton({ text, copied, failed, children, className }: { text: string; copied: string; failed: string; children: ReactNode; className?: string }) {
  const [outcome, setOutcome] = useState<string | null>(null);
  const copy = () =>
    copyText(text).then(
      () => setOutcome(copied),
      () => setOutcome(failed),
    );
  return (
    <>
      <button type="button" className={className} onClick={() => void copy()}>
        {children}
      </button>
      {outcome && (
        <span className="copy-outcome" role="status">
          {outcome}
        </span>
      )}
    </>
  );
}
