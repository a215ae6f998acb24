/** The red count of unread messages beside a workspace (none at zero), and how it is counted. */
import type { WorkspaceSummary } from './workspaceTypes';

export const unreadOf = (w: WorkspaceSummary | null | undefined): number =>
  w && Number.isFinite(w.unread_count) && w.unread_count! > 0 ? w.unread_count! : 0;

export function UnreadBadge({ count, label }: { count: number; label?: string }) {
  if (count <= 0) return null;
  return (
    <span className="badge" aria-label={label ?? `${count} unread`}>
      {count > 99 ? '99+' : count}
    </span>
  );
}
