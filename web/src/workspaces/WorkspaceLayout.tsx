/**
 * `/p/:ref`: finds and loads the workspace, keeps members without main-area access inside their
 * Space, and renders the tab below it.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { Navigate, Outlet, useLocation, useParams, useSearchParams } from 'react-router';
import { isServiceError, ServiceError } from '../service/serviceError';
import { getWorkspace } from '../service/workspaces';
import { useSession } from '../session/SessionProvider';
import { ConnectionError } from '../screens/ConnectionError';
import { Spinner } from '../screens/Spinner';
import { spaceRedirect } from './spaceAccess';
import { WorkspaceError } from './WorkspaceError';
import { refNamesWorkspace } from './workspaceRef';
import type { WorkspaceSummary } from './workspaceTypes';
import { useWorkspaces } from './WorkspacesProvider';

export const LAST_PROJECT_KEY = 'moxlin.lastProject';

type LoadResult = { workspace: WorkspaceSummary } | { error: ServiceError };

/** The tab segment and what follows it, from a pathname under `/p/<ref>`. */
export function tabOf(pathname: string): { tab: string; rest: string } {
  const [, , , tab = '', ...rest] = pathname.split('/');
  return { tab, rest: rest.length ? `/${rest.join('/')}` : '' };
}

function rememberLastProject(ref: string): void {
  try {
    localStorage.setItem(LAST_PROJECT_KEY, ref);
  } catch {
    // Only the home page's shortcut is lost.
  }
}

function useWorkspaceLoad(ref: string, scope: string | null, userKey: string | null, load: typeof getWorkspace) {
  const [result, setResult] = useState<LoadResult | null>(null);
  const [attempt, setAttempt] = useState(0);
  const generation = useRef(0);

  useEffect(() => {
    if (userKey === null) return undefined; // the session has not settled yet
    generation.current += 1;
    const mine = generation.current;
    const abort = new AbortController();
    setResult(null);
    load(ref, scope, abort.signal).then(
      (workspace) => {
        if (mine !== generation.current) return;
        rememberLastProject(ref);
        setResult({ workspace });
      },
      (error: unknown) => {
        if (mine !== generation.current || abort.signal.aborted) return;
        setResult({ error: isServiceError(error) ? error : new ServiceError(0, 'error', String(error)) });
      },
    );
    return () => abort.abort();
  }, [ref, scope, userKey, attempt, load]);

  const retry = useCallback(() => setAttempt((n) => n + 1), []);
  return { result, retry };
}

export function WorkspaceLayout({ load = getWorkspace }: { load?: typeof getWorkspace }) {
  const { ref = '' } = useParams();
  const location = useLocation();
  const [search] = useSearchParams();
  const { state } = useSession();
  const { projects } = useWorkspaces();
  const scope = search.get('scope');
  const settled = state.status === 'signedIn' || state.status === 'signedOut';
  const userKey = !settled ? null : state.status === 'signedIn' ? state.me.id : '';
  const { result, retry } = useWorkspaceLoad(ref, scope, userKey, load);

  if (state.status === 'loading') return <Spinner />;
  if (state.status === 'error') return <ConnectionError />;

  const listed = projects.find((p) => refNamesWorkspace(ref, p.short_id));
  const redirect = spaceRedirect({ ref, ...tabOf(location.pathname), search, workspace: listed });
  if (redirect) return <Navigate to={redirect} replace />;

  if (result && 'error' in result) {
    const { error } = result;
    if (state.status === 'signedOut' && (error.status === 401 || error.status === 404)) {
      const next = `${location.pathname}${location.search}`;
      return <Navigate to={`/signin?next=${encodeURIComponent(next)}`} replace />;
    }
    return <WorkspaceError error={error} email={state.status === 'signedIn' ? state.me.email : null} retry={retry} />;
  }
  const workspace = result && 'workspace' in result ? result.workspace : (listed ?? null);
  return (
    <div className="workspace" data-workspace-ref={ref}>
      <Outlet context={workspace} />
    </div>
  );
}
