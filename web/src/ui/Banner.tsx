/**
 * A notice floating at the top of the window (a new version, an update) with its actions. It is
 * a polite status, so it is announced without taking the focus from the work.
 */
import type { ReactNode } from 'react';
import './banner.css';

export function Banner({ icon, children, actions, className }: { icon?: ReactNode; children: ReactNode; actions?: ReactNode; className?: string }) {
  return (
    <div className={`ui-banner ${className ?? ''}`} role="status">
      {icon && (
        <span className="ui-banner-icon" aria-hidden="true">
          {icon}
        </span>
      )}
      <span className="ui-banner-text">{children}</span>
      {actions && <span className="ui-banner-actions">{actions}</span>}
    </div>
  );
}
