/**
 * Opening an address outside the application (a web page, a mail address): the desktop client
 * hands it to the system's browser; a browser opens a new tab that cannot reach back to us.
 */
import { openExternal } from './commands';
import { isDesktop } from './desktop';

export async function openOutside(url: string): Promise<void> {
  if (isDesktop()) return openExternal(url);
  window.open(url, '_blank', 'noopener,noreferrer');
}
