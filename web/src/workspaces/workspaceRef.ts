/**
 * Workspace route references: `<short id>` or `<short id>-<slug>`, as used in `/p/<ref>/<tab>`.
 * The slug only makes addresses readable; the short id alone identifies the workspace.
 */

const SHORT_ID = /^[0-9a-f]{8}$/i;
const SLUG_LENGTH = 40;

export const isShortId = (text: string): boolean => SHORT_ID.test(text);

/**
 * The workspace name lower-cased and decomposed (NFKD), every run of characters outside a-z and
 * 0-9 replaced by one "-", leading and trailing "-" removed, then cut to 40 characters (a cut
 * may end in "-": the service makes its references the same way, so they must match).
 */
export function workspaceSlug(name: string): string {
  return name
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, SLUG_LENGTH);
}

export function workspaceRef(shortId: string, name: string): string {
  const slug = workspaceSlug(name);
  return slug ? `${shortId}-${slug}` : shortId;
}

/** The short id a reference names (the part before the first "-"). */
export function shortIdOfRef(ref: string): string {
  const dash = ref.indexOf('-');
  return dash < 0 ? ref : ref.slice(0, dash);
}

/** True when `ref` is the short id itself or starts with it followed by "-". */
export function refNamesWorkspace(ref: string, shortId: string): boolean {
  return ref === shortId || ref.startsWith(`${shortId}-`);
}
