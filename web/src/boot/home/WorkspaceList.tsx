/**
 * The user's workspaces. Once they are known it may move on by itself: to the workspace last
 * opened, to the only one there is, or to creating the first one.
 */
import { ArchiveRestore } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { listDeletedWorkspaces, restoreWorkspace } from '../../service/workspaces';
import { Avatar } from '../../ui/Avatar';
import { useFlash } from '../../flash/FlashProvider';
import { LAST_PROJECT_KEY } from '../../workspaces/WorkspaceLayout';
import { WorkspaceLinks } from '../../workspaces/WorkspaceLinks';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import { useWorkspaces } from '../../workspaces/WorkspacesProvider';
import { homeRedirect } from './homeRules';

function lastProject(): string | null {
  try {
    return localStorage.getItem(LAST_PROJECT_KEY);
  } catch {
    return null;
  }
}

function historyIndex(): number | null {
  const idx = (window.history.state as { idx?: unknown } | null)?.idx;
  return typeof idx === 'number' ? idx : null;
}

function useDeletedWorkspaces(): [WorkspaceSummary[] | null, () => void] {
  const [deleted, setDeleted] = useState<WorkspaceSummary[] | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    let active = true;
    listDeletedWorkspaces().then(
      (list) => active && setDeleted(list),
      () => active && setDeleted([]),
    );
    return () => {
      active = false;
    };
  }, [round]);
  return [deleted, () => setRound((n) => n + 1)];
}

export function WorkspaceList() {
  const { projects, loaded, refresh } = useWorkspaces();
  const [deleted, reloadDeleted] = useDeletedWorkspaces();
  const navigate = useNavigate();
  const { show } = useFlash();
  const [decided, setDecided] = useState(false);

  useEffect(() => {
    if (!loaded || decided) return;
    const redirect = homeRedirect({ workspaces: projects, lastProject: lastProject(), viewportWidth: window.innerWidth, historyIndex: historyIndex() });
    if (redirect?.kind === 'go') navigate(redirect.to, { replace: true });
    else if (redirect?.kind === 'welcomeUnlessDeleted') {
      if (deleted === null) return; // decide once the deleted ones are known
      if (deleted.length === 0) navigate('/new?welcome=1', { replace: true });
    }
    setDecided(true);
  }, [loaded, decided, projects, deleted, navigate]);

  const restore = async (workspace: WorkspaceSummary) => {
    try {
      await restoreWorkspace(workspace.short_id);
      show(`${workspace.name} is back.`);
      reloadDeleted();
      await refresh();
    } catch (error) {
      show(error instanceof Error ? error.message : 'Something went wrong. Try again in a moment.');
    }
  };

  return (
    <section className="workspace-list" data-page="workspaces">
      <h1>Your workspaces</h1>
      <WorkspaceLinks projects={projects} />
      {deleted && deleted.length > 0 && (
        <>
          <h2 className="workspace-list-heading">Deleted workspaces</h2>
          <ul className="deleted-workspaces">
            {deleted.map((p) => (
              <li key={p.id} className="workspace-card deleted">
                <Avatar name={p.name} url={null} size="lg" square />
                <span className="workspace-card-name">{p.name}</span>
                <button type="button" className="btn-small" onClick={() => void restore(p)}>
                  <ArchiveRestore size={14} aria-hidden="true" />
                  Restore
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
