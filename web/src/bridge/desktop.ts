/**
 * Desktop mode and the window this page lives in. The flag is read once, when the bridge's core
 * module loads: the shell defines its marker before any page script runs.
 */
import { isDesktop, shellBridge } from './shell/core';

export { isDesktop };

/** The host's custom scheme of the application's origin (`app://localhost`). */
export const SHELL_SCHEME = 'app:';

export type WindowRole = 'main' | 'call' | 'other';

/** `main`, `call-…` or another label in desktop mode; empty in a browser. */
export function currentWindowLabel(): string {
  return shellBridge()?.windowLabel ?? '';
}

export function windowRoleOf(desktop: boolean, label: string, windowName: string): WindowRole {
  if (desktop) {
    if (label === 'main') return 'main';
    return label.startsWith('call-') ? 'call' : 'other';
  }
  // A browser tab opened for a call names itself so that the call can find it again.
  return windowName.startsWith('moxlin-call-') ? 'call' : 'main';
}

function windowName(): string {
  try {
    return window.name;
  } catch {
    return '';
  }
}

let role: WindowRole | undefined;

/** This window's role, fixed at first use like the desktop flag. */
export function currentWindowRole(): WindowRole {
  role ??= windowRoleOf(isDesktop(), currentWindowLabel(), windowName());
  return role;
}

/** True in the desktop client's main window. */
export const isDesktopMainWindow = (): boolean => isDesktop() && currentWindowRole() === 'main';
