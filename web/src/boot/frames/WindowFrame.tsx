/**
 * The frame around every page: call windows get a bare, dark, full-window frame; every other
 * window the application frame with the sidebar and, in desktop mode, the status bar.
 */
import type { ReactNode } from 'react';
import type { WindowRole } from '../../bridge/desktop';
import { TooltipProvider } from '../../ui/Tooltip';
import { DesktopStatusBar } from '../statusBar/StatusBar';
import { Sidebar } from './Sidebar';

export function WindowFrame({ role, desktop, children }: { role: WindowRole; desktop: boolean; children: ReactNode }) {
  if (role === 'call') {
    return (
      <div className="call-frame" data-theme="dark">
        {children}
      </div>
    );
  }
  return (
    <TooltipProvider>
      <div className={desktop ? 'app-frame desktop' : 'app-frame'}>
        <Sidebar />
        <main className="page">{children}</main>
        {desktop && <DesktopStatusBar />}
      </div>
    </TooltipProvider>
  );
}
