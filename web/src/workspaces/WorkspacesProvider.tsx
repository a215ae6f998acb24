/**
 * The signed-in user's workspaces (`GET /projects`), loaded when the user changes and on
 * `refresh`. In the desktop main window it also keeps the taskbar badge on the unread total.
 */
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { isDesktopMainWindow } from '../bridge/desktop';
import { setBadgeCount } from '../bridge/windowOps';
import { listWorkspaces, unreadTotal as workspacesUnread } from '../service/workspaces';
import { OTHER_ACCOUNT_COUNT_EVENT } from '../session/otherAccountUnread';
import { useSignedInUserId } from '../session/SessionProvider';
import type { WorkspaceSummary } from './workspaceTypes';

export interface WorkspacesValue {
  projects: WorkspaceSummary[];
  loaded: boolean;
  refresh(): Promise<void>;
}

const WorkspacesContext = createContext<WorkspacesValue | null>(null);

interface Loaded {
  userId: string;
  projects: WorkspaceSummary[];
}

export function unreadTotal(projects: WorkspaceSummary[], otherAccounts: number): number {
  return workspacesUnread(projects) + otherAccounts;
}

/** Unread items of the user's other signed-in accounts, as the account menu last counted them. */
function useOtherAccountCount(): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    const onCount = (event: Event) => {
      const value = (event as CustomEvent).detail;
      if (typeof value === 'number' && Number.isFinite(value) && value >= 0) setCount(value);
    };
    window.addEventListener(OTHER_ACCOUNT_COUNT_EVENT, onCount);
    return () => window.removeEventListener(OTHER_ACCOUNT_COUNT_EVENT, onCount);
  }, []);
  return count;
}

function useBadge(total: number, enabled: boolean): void {
  useEffect(() => {
    if (enabled) void setBadgeCount(total).catch(() => undefined);
  }, [total, enabled]);
}

export function WorkspacesProvider({ children, load = listWorkspaces }: { children: ReactNode; load?: typeof listWorkspaces }) {
  const userId = useSignedInUserId();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  // A newer load (or a user change) makes every older answer stale.
  const generation = useRef(0);

  const refresh = useCallback(async () => {
    generation.current += 1;
    const mine = generation.current;
    if (!userId) return;
    try {
      const projects = await load();
      if (mine === generation.current) setLoaded({ userId, projects });
    } catch {
      // The list stays as it was; pages show their own errors for what they load.
    }
  }, [userId, load]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  const projects = useMemo(() => (loaded && loaded.userId === userId ? loaded.projects : []), [loaded, userId]);
  const isLoaded = !!loaded && loaded.userId === userId;
  const otherAccounts = useOtherAccountCount();
  useBadge(unreadTotal(projects, otherAccounts), isDesktopMainWindow());

  const value = useMemo(() => ({ projects, loaded: isLoaded, refresh }), [projects, isLoaded, refresh]);
  return <WorkspacesContext.Provider value={value}>{children}</WorkspacesContext.Provider>;
}

export function useWorkspaces(): WorkspacesValue {
  const value = useContext(WorkspacesContext);
  if (!value) throw new Error('useWorkspaces needs the workspaces provider above it.');
  return value;
}
