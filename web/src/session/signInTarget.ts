/**
 * Where a sign-in happens and where it goes afterwards; shared by the sign-in page and the dev
 * stack's test sign-in.
 */
import { readAddingSlot } from './tabRecords';

/**
 * `next`: only a path of this application. Anything that could leave it (`//host`,
 * backslashes, line breaks, tabs, absolute addresses) becomes `/`.
 */
export function safeNextPath(next: string | null | undefined): string {
  if (!next || !next.startsWith('/') || next.startsWith('//') || /[\\\r\n\t]/.test(next)) return '/';
  return next;
}

/** The slot a sign-in on this address uses: the reserved adding slot with `add=1`, else the tab's. */
export function signInSlot(href: string, tabSlot: number): { slot: number; adding: boolean } {
  const adding = new URL(href).searchParams.get('add') === '1' ? readAddingSlot() : null;
  return adding === null ? { slot: tabSlot, adding: false } : { slot: adding, adding: true };
}
