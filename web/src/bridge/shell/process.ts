/** The host process itself. */
import { invoke } from './core';

/** Ends this process and starts the program again; resolves only if the restart fails to happen. */
export function relaunch(): Promise<void> {
  return invoke('plugin:process|restart');
}
