/**
 * The sidebar of the application frame: the workspace switcher, the open workspace's sections
 * (or, outside a workspace, the list of workspaces), and the running timer and the account menu
 * at the foot.
 */
import { ChevronsUpDown, LayoutGrid } from 'lucide-react';
import { Link, NavLink, useLocation, useMatch, useNavigate } from 'react-router';
import { AccountMenu } from '../../session/AccountMenu';
import { SidebarTimer } from '../../tasks/SidebarTimer';
import { useSession } from '../../session/SessionProvider';
import { Avatar } from '../../ui/Avatar';
import { Menu, MenuItem, MenuSeparator } from '../../ui/Menu';
import { sectionHref, sectionOfPath, WORKSPACE_SECTIONS } from '../../workspaces/sections';
import { UnreadBadge, unreadOf } from '../../workspaces/UnreadBadge';
import { refNamesWorkspace, workspaceRef } from '../../workspaces/workspaceRef';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import { useWorkspaces } from '../../workspaces/WorkspacesProvider';
import { Tooltip } from '../../ui/Tooltip';
import { KeyCaps } from '../navigation/KeyCaps';
import { KeyboardNavigation, usePlatform } from '../navigation/KeyboardNavigation';
import { sectionWays } from '../navigation/shortcutList';
import { SECTION_ICONS } from '../../workspaces/sectionIcons';
import './sidebar.css';

/** The workspace whose pages are open, found by the reference in the address. */
export function useCurrentWorkspace(): { ref: string; workspace: WorkspaceSummary | null } | null {
  const match = useMatch('/p/:ref/*');
  const { projects } = useWorkspaces();
  const ref = match?.params.ref;
  if (!ref) return null;
  return { ref, workspace: projects.find((p) => refNamesWorkspace(ref, p.short_id)) ?? null };
}

function WorkspaceSwitcher({ current }: { current: WorkspaceSummary | null }) {
  const { projects } = useWorkspaces();
  const navigate = useNavigate();
  const otherUnread = projects.filter((p) => p.id !== current?.id).reduce((sum, p) => sum + unreadOf(p), 0);
  const trigger = (
    <button type="button" className="workspace-switcher ghost" aria-label={current ? `Workspace: ${current.name}. Switch workspace` : 'Switch workspace'}>
      {current ? <Avatar name={current.name} url={null} size="sm" square /> : <LayoutGrid size={18} aria-hidden="true" />}
      <span className="workspace-switcher-name">{current?.name ?? 'Your workspaces'}</span>
      {otherUnread > 0 && <span className="unread-dot" aria-hidden="true" />}
      <ChevronsUpDown size={16} aria-hidden="true" className="workspace-switcher-chevron" />
    </button>
  );
  return (
    <Menu trigger={trigger} label="Workspaces">
      {projects.map((p) => (
        <MenuItem key={p.id} onSelect={() => void navigate(`/p/${workspaceRef(p.short_id, p.name)}/home`)}>
          <Avatar name={p.name} url={null} size="sm" square />
          <span className="menu-grow">{p.name}</span>
          <UnreadBadge count={unreadOf(p)} />
        </MenuItem>
      ))}
      {projects.length > 0 && <MenuSeparator />}
      <MenuItem onSelect={() => void navigate('/')}>
        <LayoutGrid size={16} aria-hidden="true" />
        All workspaces
      </MenuItem>
    </Menu>
  );
}

function WorkspaceSections({ ref, workspace }: { ref: string; workspace: WorkspaceSummary | null }) {
  const { pathname, search } = useLocation();
  const active = sectionOfPath(pathname);
  const platform = usePlatform();
  return (
    <nav className="sidebar-nav" aria-label="Workspace">
      <ul>
        {WORKSPACE_SECTIONS.map((section) => {
          const Icon = SECTION_ICONS[section.id];
          const unread = section.id === 'chat' ? unreadOf(workspace) : 0;
          return (
            <li key={section.id}>
              <Tooltip label={section.label} shortcut={<KeyCaps ways={sectionWays(section, platform)} />} side="right">
                <Link
                  to={sectionHref(ref, section, search)}
                  className={active === section.id ? 'sidebar-link active' : 'sidebar-link'}
                  aria-current={active === section.id ? 'page' : undefined}
                  data-section={section.id}
                >
                  <Icon size={18} aria-hidden="true" />
                  <span className="sidebar-label">{section.label}</span>
                  <UnreadBadge count={unread} label={`${unread} unread`} />
                </Link>
              </Tooltip>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}

function WorkspaceDirectory() {
  const { projects, loaded } = useWorkspaces();
  return (
    <nav className="sidebar-nav" aria-label="Workspaces">
      <h2 className="sidebar-heading">Workspaces</h2>
      {loaded && projects.length === 0 && <p className="sidebar-note">You're not in a workspace yet.</p>}
      <ul>
        {projects.map((p) => (
          <li key={p.id}>
            <NavLink to={`/p/${workspaceRef(p.short_id, p.name)}/home`} className="sidebar-link">
              <Avatar name={p.name} url={null} size="xs" square />
              <span className="sidebar-label">{p.name}</span>
              <UnreadBadge count={unreadOf(p)} />
            </NavLink>
          </li>
        ))}
      </ul>
    </nav>
  );
}

export function Sidebar() {
  const { state } = useSession();
  const current = useCurrentWorkspace();
  if (state.status !== 'signedIn') return null;
  return (
    <aside className="sidebar">
      <div className="sidebar-top">
        <WorkspaceSwitcher current={current?.workspace ?? null} />
        <KeyboardNavigation me={state.me.id} workspace={current} />
      </div>
      <div className="sidebar-body">{current ? <WorkspaceSections ref={current.ref} workspace={current.workspace} /> : <WorkspaceDirectory />}</div>
      <div className="sidebar-foot">
        <SidebarTimer workspaceRef={current?.ref ?? null} />
        <AccountMenu />
      </div>
    </aside>
  );
}
