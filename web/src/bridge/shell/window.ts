/** The window this page lives in. The host knows the calling window from the bridge itself. */
import { invoke, listen, shellBridge, type ShellEvent } from './core';

export interface ShellWindow {
  /** `main`, `call-…` or `checkout-…`; empty in a browser. */
  readonly label: string;
  show(): Promise<void>;
  unminimize(): Promise<void>;
  setFocus(): Promise<void>;
  close(): Promise<void>;
  /** No count (or 0) clears the badge. */
  setBadgeCount(count?: number): Promise<void>;
  /** The handler's payload is true when the window gained focus. */
  onFocusChanged(handler: (event: ShellEvent<boolean>) => void): Promise<() => void>;
  startDragging(): Promise<void>;
}

const command = (name: string) => `plugin:window|${name}`;

export function getCurrentWindow(): ShellWindow {
  return {
    label: shellBridge()?.windowLabel ?? '',
    show: () => invoke(command('show')),
    unminimize: () => invoke(command('unminimize')),
    setFocus: () => invoke(command('set_focus')),
    close: () => invoke(command('close')),
    setBadgeCount: (count) => invoke(command('set_badge_count'), { count: count ?? null }),
    onFocusChanged: (handler) => listen<boolean>('shell://window-focus', handler),
    startDragging: () => invoke(command('start_dragging')),
  };
}
