/**
 * Workspace references as the client uses them: the 8-hex-digit short id, optionally followed by
 * "-" and a readable slug (the slug is not checked: the short id alone identifies), or the UUID.
 */
const SHORT_ID = /^[0-9a-f]{8}$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export type ParsedRef = { kind: 'short_id'; shortId: string } | { kind: 'id'; id: string };

export const isUuid = (text: string): boolean => UUID.test(text.toLowerCase());

export function parseWorkspaceRef(ref: string): ParsedRef | null {
  const lower = ref.toLowerCase();
  if (UUID.test(lower)) return { kind: 'id', id: lower };
  const dash = lower.indexOf('-');
  const shortId = dash < 0 ? lower : lower.slice(0, dash);
  return SHORT_ID.test(shortId) ? { kind: 'short_id', shortId } : null;
}

/** The same slug the web app makes, so the service's references match its addresses. */
export function workspaceSlug(name: string): string {
  return name
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 40);
}

export function workspaceRefOf(shortId: string, name: string): string {
  const slug = workspaceSlug(name);
  return slug ? `${shortId}-${slug}` : shortId;
}
