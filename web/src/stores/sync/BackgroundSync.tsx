/**
 * Background sync for the tab's signed-in account, started once the account's workspaces are
 * known and restarted when the set of workspaces or their scopes changes. Mount it once, inside the
 * session, workspaces and realtime providers; it renders nothing.
 */
import { useEffect, useMemo, useRef } from 'react';
import { useWorkspaces } from '../../workspaces/WorkspacesProvider';
import { useRealtime } from '../../realtime/RealtimeProvider';
import { useSignedInUserId } from '../../session/SessionProvider';
import { startBackgroundSync, syncWorkspacesOf } from './backgroundSync';

export function BackgroundSync() {
  const account = useSignedInUserId();
  const { projects, loaded } = useWorkspaces();
  const realtime = useRealtime();
  // The provider hands out a new value on every connection change; the subscription must not
  // restart the scheduler, so it goes through the latest value.
  const latestRealtime = useRef(realtime);
  latestRealtime.current = realtime;
  const workspacesKey = useMemo(() => JSON.stringify(syncWorkspacesOf(projects)), [projects]);
  const latestProjects = useRef(projects);
  latestProjects.current = projects;

  useEffect(() => {
    if (!account || !loaded) return undefined;
    return startBackgroundSync({
      account,
      workspaces: latestProjects.current,
      subscribe: (handler) => latestRealtime.current.subscribe(handler),
    });
  }, [account, loaded, workspacesKey]);

  return null;
}
