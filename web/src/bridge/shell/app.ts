/** Facts about the installed application. */
import { invoke } from './core';

/** The running build's version, such as "1.4.2". */
export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}
