/**
 * A notice with its actions (a new version, an update), drawn as a floating card; where it floats
 * is the page's choice. It is a polite status, so it is announced without taking the focus.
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
