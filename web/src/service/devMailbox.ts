/**
 * The dev stack's mailbox: a page of the devservice listing what the identity provider's
 * emulator would have mailed (it sends nothing). Only builds that sign in through the emulator
 * have one, the same builds that get the test sign-in; a build for a real service has none.
 */
import { config, type AppConfig } from '../config';

export const DEV_MAILBOX_PATH = '/dev/mail';

export function devMailboxAddress(settings: Pick<AppConfig, 'apiOrigin' | 'authEmulator'> = config): string | null {
  return settings.authEmulator ? new URL(DEV_MAILBOX_PATH, settings.apiOrigin).href : null;
}
