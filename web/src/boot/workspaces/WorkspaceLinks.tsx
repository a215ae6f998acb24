/** A list of links to the home page of each workspace, as the sidebar and the home page show it. */
import { Link } from 'react-router';
import { workspaceRef } from './workspaceRef';
import type { WorkspaceSummary } from './workspaceTypes';

export function WorkspaceLinks({ projects }: { projects: readonly WorkspaceSummary[] }) {
  return (
    <ul>
      {projects.map((p) => (
        <li key={p.id}>
          <Link to={`/p/${workspaceRef(p.short_id, p.name)}/home`}>{p.name}</Link>
        </li>
      ))}
    </ul>
  );
}
