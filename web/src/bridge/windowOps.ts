/**
 * Operations on this window and its webview. The shell's interface modules load on first use,
 * so browsers never download them. Failures of window calls are ignored: they only ever make
 * the window a little less helpful, never wrong.
 */
import { isDesktop } from './shell/core';

const ignore = () => undefined;

/** Shows, unminimizes and focuses the window, in that order; resolves when all three were tried. */
export async function bringWindowForward(): Promise<void> {
  const { getCurrentWindow } = await import('./shell/window');
  const current = getCurrentWindow();
  await current.show().catch(ignore);
  await current.unminimize().catch(ignore);
  await current.setFocus().catch(ignore);
}

/** Sets the taskbar badge; 0 clears it. */
export async function setBadgeCount(count: number): Promise<void> {
  const { getCurrentWindow } = await import('./shell/window');
  await getCurrentWindow()
    .setBadgeCount(count > 0 ? count : undefined)
    .catch(ignore);
}

/** Rejects with the host's sentence: a failed zoom is reported to the user. */
export async function setWebviewZoom(factor: number): Promise<void> {
  const { getCurrentWebview } = await import('./shell/webview');
  await getCurrentWebview().setZoom(factor);
}

/** Follows the focus of this window; the handler gets true when it gained focus. */
export async function onWindowFocusChanged(handler: (focused: boolean) => void): Promise<() => void> {
  const { getCurrentWindow } = await import('./shell/window');
  return getCurrentWindow().onFocusChanged((event) => handler(event.payload));
}

/** Closes this window: the host's window in desktop mode, else the browser tab a call opened. */
export async function closeThisWindow(): Promise<void> {
  if (!isDesktop()) return window.close();
  const { getCurrentWindow } = await import('./shell/window');
  await getCurrentWindow().close().catch(ignore);
}
