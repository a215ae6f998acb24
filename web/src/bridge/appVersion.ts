/** The host application's version for display ("Moxlin 1.4.2"); null outside the desktop client. */
import { isDesktop } from './shell/core';

export async function hostAppVersion(): Promise<string | null> {
  if (!isDesktop()) return null;
  try {
    const { getVersion } = await import('./shell/app');
    const version = await getVersion();
    return typeof version === 'string' && version.trim() !== '' ? version.trim() : null;
  } catch {
    return null;
  }
}
