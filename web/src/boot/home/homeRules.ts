/**
 * What the home page (`/`) shows, and where the workspace list sends the user on its own.
 */
import { workspaceRef, shortIdOfRef } from '../../workspaces/workspaceRef';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import type { SessionStatus } from '../../session/sessionTypes';

export type HomeView = 'signin' | 'landing' | 'workspaces';

export interface HomeViewInput {
  desktop: boolean;
  onPublicSite: boolean;
  session: SessionStatus;
  /** A session hint or the identity provider's own stored user exists. */
  storedSession: boolean;
}

export function homeView({ desktop, onPublicSite, session, storedSession }: HomeViewInput): HomeView {
  // The desktop client has no public website: a signed-out user goes straight to sign-in.
  if (desktop) return session === 'signedOut' ? 'signin' : 'workspaces';
  if (onPublicSite || session === 'signedOut') return 'landing';
  if (session === 'loading' && !storedSession) return 'landing';
  return 'workspaces';
}

export const WIDE_VIEWPORT = 768;

export interface HomeRedirectInput {
  workspaces: WorkspaceSummary[];
  /** `moxlin.lastProject`: route reference of the workspace last opened. */
  lastProject: string | null;
  viewportWidth: number;
  /** The router's history index of this entry (0: the page was opened here). */
  historyIndex: number | null;
}

export type HomeRedirect =
  | { kind: 'go'; to: string }
  /** Only when the user has no deleted workspaces either: `/new?welcome=1`. */
  | { kind: 'welcomeUnlessDeleted' }
  | null;

const homeOf = (workspace: WorkspaceSummary) => `/p/${workspaceRef(workspace.short_id, workspace.name)}/home`;

export function homeRedirect({ workspaces, lastProject, viewportWidth, historyIndex }: HomeRedirectInput): HomeRedirect {
  if (viewportWidth >= WIDE_VIEWPORT && lastProject) {
    const lastShortId = shortIdOfRef(lastProject);
    const last = workspaces.find((w) => w.short_id === lastShortId);
    if (last) return { kind: 'go', to: homeOf(last) };
  }
  if (historyIndex !== 0) return null;
  if (workspaces.length === 1) return { kind: 'go', to: homeOf(workspaces[0]!) };
  if (workspaces.length === 0) return { kind: 'welcomeUnlessDeleted' };
  return null;
}
