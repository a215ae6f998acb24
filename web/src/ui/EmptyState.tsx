/**
 * The quiet middle of a page with nothing to show yet, or something to say: an icon, a title,
 * a sentence or two and the actions that lead on.
 */
import type { ReactNode } from 'react';
import './emptyState.css';

export interface EmptyStateProps {
  /** A lucide icon element; it is decorative. */
  icon?: ReactNode;
  title: string;
  /** The page's main heading (h1), or a heading inside a page (h2). */
  level?: 1 | 2;
  titleId?: string;
  children?: ReactNode;
  actions?: ReactNode;
  tone?: 'neutral' | 'danger';
}

export function EmptyState({ icon, title, level = 2, titleId, children, actions, tone = 'neutral' }: EmptyStateProps) {
  const Heading = level === 1 ? 'h1' : 'h2';
  return (
    <div className={`empty-state empty-state-${tone}`}>
      {icon && (
        <span className="empty-state-icon" aria-hidden="true">
          {icon}
        </span>
      )}
      <Heading id={titleId} className="empty-state-title">
        {title}
      </Heading>
      {children && <div className="empty-state-body">{children}</div>}
      {actions && <div className="empty-state-actions">{actions}</div>}
    </div>
  );
}
