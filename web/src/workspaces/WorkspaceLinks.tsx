/** The user's workspaces as cards linking to each one's home, as the home page shows them. */
import { ChevronRight } from 'lucide-react';
import { Link } from 'react-router';
import { Avatar } from '../ui/Avatar';
import { UnreadBadge, unreadOf } from './UnreadBadge';
import { workspaceRef } from './workspaceRef';
import type { WorkspaceSummary } from './workspaceTypes';

export function WorkspaceLinks({ projects }: { projects: readonly WorkspaceSummary[] }) {
  return (
    <ul className="workspace-cards">
      {projects.map((p) => (
        <li key={p.id}>
          <Link to={`/p/${workspaceRef(p.short_id, p.name)}/home`} className="workspace-card">
            <Avatar name={p.name} url={null} size="lg" square />
            <span className="workspace-card-name">{p.name}</span>
            <UnreadBadge count={unreadOf(p)} />
            <ChevronRight size={16} aria-hidden="true" className="workspace-card-go" />
          </Link>
        </li>
      ))}
    </ul>
  );
}
