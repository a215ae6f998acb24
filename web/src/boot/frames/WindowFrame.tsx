/**
 * The frame around every page: call windows get a bare, dark, full-window frame; every other
 * window the application frame with the sidebar and, in desktop mode, the status bar.
 */
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import type { WindowRole } from '../../bridge/desktop';
import { DesktopStatusBar } from '../statusBar/StatusBar';
import { AccountMenu } from '../../session/AccountMenu';
import { useSession } from '../../session/SessionProvider';
import { WorkspaceLinks } from '../workspaces/WorkspaceLinks';
import { useWorkspaces } from '../workspaces/WorkspacesProvider';

function Sidebar() {
  const { state } = useSession();
  const { projects } = useWorkspaces();
  if (state.status !== 'signedIn') return null;
  return (
    <div className="sidebar">
      <AccountMenu />
      <nav aria-label="Workspaces">
        <Link to="/">Your workspaces</Link>
        <WorkspaceLinks projects={projects} />
      </nav>
    </div>
  );
}

export function WindowFrame({ role, desktop, children }: { role: WindowRole; desktop: boolean; children: ReactNode }) {
  if (role === 'call') {
    return (
      <div className="call-frame" data-theme="dark">
        {children}
      </div>
    );
  }
  return (
    <div className={desktop ? 'app-frame desktop' : 'app-frame'}>
      <Sidebar />
      <main className="page">{children}</main>
      {desktop && <DesktopStatusBar />}
    </div>
  );
}
