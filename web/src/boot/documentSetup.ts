/**
 * Module-level start of the page: what the root element tells the style sheet about where the
 * application runs, before anything renders.
 */
import type { WindowRole } from '../bridge/desktop';

export const DESKTOP_STATUS_HEIGHT = '28px';

export function markDocument(desktop: boolean, role: WindowRole): void {
  const root = document.documentElement;
  root.style.setProperty('--desktop-status-height', desktop ? DESKTOP_STATUS_HEIGHT : '0px');
  root.setAttribute('data-mode', desktop ? 'desktop' : 'browser');
  root.setAttribute('data-window-role', role);
}
