/** The desktop hand-off's bridge: the host's commands and events, and the system clipboard. */
import { browserSignIn, cancelBrowserSignIn, openExternal } from '../bridge/commands';
import { HOST_EVENTS, onHostEvent } from '../bridge/hostEvents';
import type { DesktopBridge } from './desktopSignIn';

export async function copyText(text: string): Promise<void> {
  if (!navigator.clipboard) throw new Error('No clipboard here.');
  await navigator.clipboard.writeText(text);
}

export const hostDesktopBridge: DesktopBridge = {
  browserSignIn,
  cancelBrowserSignIn,
  onSignInUrl: (handler) => onHostEvent<string>(HOST_EVENTS.signInUrl, handler),
  onBrowserError: (handler) => onHostEvent<unknown>(HOST_EVENTS.signInBrowserError, () => handler()),
  openExternal,
  copyText,
};
