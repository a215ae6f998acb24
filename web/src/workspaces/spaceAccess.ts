/**
 * Members who may not see a workspace's main area see it only through one of its Spaces: their
 * pages always carry a space scope, and tabs that exist only for the main area send them home.
 */
import type { WorkspaceSummary } from './workspaceTypes';

const SPACE_TABS = new Set(['home', 'chat', 'meetings', 'board', 'tasks', 'time', 'files', 'spaces', 'sub-projects']);

export interface SpaceRedirectInput {
  ref: string;
  /** The first path segment after the reference ("" on the workspace's index). */
  tab: string;
  /** The path below the tab, with its leading "/" ("" when none). */
  rest: string;
  search: URLSearchParams;
  workspace: WorkspaceSummary | undefined;
}

/** Where to send the page instead (replacing it), or null when it may stay. */
export function spaceRedirect({ ref, tab, rest, search, workspace }: SpaceRedirectInput): string | null {
  const firstSpace = workspace?.sub_projects?.[0]?.id;
  if (!workspace || workspace.main_access !== false || !firstSpace || tab === '') return null;
  if (!SPACE_TABS.has(tab)) {
    const scope = search.get('scope') ?? firstSpace;
    return `/p/${ref}/home?${new URLSearchParams({ scope })}`;
  }
  if (search.get('scope')) return null;
  const query = new URLSearchParams(search);
  query.set('scope', firstSpace);
  return `/p/${ref}/${tab}${rest}?${query}`;
}
