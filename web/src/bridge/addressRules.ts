/**
 * The shapes of application addresses that outside input (clicked links, deep links, clicked
 * notifications) may lead to, and the query keys each may carry. Everything here is a whitelist:
 * a path or value that does not match exactly is dropped, never repaired.
 */

const TOKEN_CHARS = /^[A-Za-z0-9_-]+$/;
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const SHARE_TOKEN = /^[A-Za-z0-9_-]{43,128}$/;
const ACCOUNT = /^[A-Za-z0-9_-]{1,80}$/;
/** A workspace route reference: the short id, optionally followed by "-" and a slug. */
const WORKSPACE_REF = /^[0-9A-Fa-f]{8}(?:-[A-Za-z0-9-]*)?$/;

export const isUuid = (value: string): boolean => UUID.test(value);
export const isAccount = (value: string): boolean => ACCOUNT.test(value);

/** A path and the query keys that survived; `search` is empty or starts with "?". */
export interface AppTarget {
  path: string;
  search: string;
}

export const targetText = (target: AppTarget): string => target.path + target.search;

/** Query value checks by key; a key without a check, or a value that fails it, is dropped. */
export type QueryRules = Record<string, (value: string) => boolean>;

/** The kept keys in the order they first appear; a repeated key counts only once. */
export function keepQuery(query: URLSearchParams, rules: QueryRules): string {
  const kept = new URLSearchParams();
  for (const [key, value] of query) {
    const check = rules[key];
    if (check && !kept.has(key) && check(value)) kept.append(key, value);
  }
  const text = kept.toString();
  return text ? `?${text}` : '';
}

/** Splits a path into its segments; null when any segment is empty (a doubled or trailing "/"). */
function segmentsOf(path: string, allowTrailingSlash = false): string[] | null {
  if (!path.startsWith('/')) return null;
  const body = allowTrailingSlash && path.length > 1 && path.endsWith('/') ? path.slice(1, -1) : path.slice(1);
  if (body === '') return [];
  const segments = body.split('/');
  return segments.every((s) => s !== '') ? segments : null;
}

/**
 * `/share/files/<uuid>`, `/share/folders/<uuid>` (keeping `account`, `manage=1`) and
 * `/share/<token>` (keeping `account`, and `file` or `folder` as UUIDs: `file` wins).
 */
export function sharedLinkTarget(path: string, query: URLSearchParams): AppTarget | null {
  const segments = segmentsOf(path);
  if (!segments || segments[0] !== 'share') return null;
  const [, kind, id] = segments;
  if (segments.length === 3 && (kind === 'files' || kind === 'folders') && isUuid(id!)) {
    return { path, search: keepQuery(query, { account: isAccount, manage: (v) => v === '1' }) };
  }
  if (segments.length === 2 && SHARE_TOKEN.test(kind!)) {
    const rules: QueryRules = { account: isAccount, file: isUuid };
    if (!(query.has('file') && isUuid(query.get('file')!))) rules.folder = isUuid;
    return { path, search: keepQuery(query, rules) };
  }
  return null;
}

const LINKED_TABS = new Set(['tasks', 'chat', 'board', 'meetings', 'files']);

/** `/p/<ref>/<tab>` with one of the tabs a link may open, and any further plain segments. */
export function isLinkableWorkspacePath(path: string): boolean {
  const segments = segmentsOf(path);
  if (!segments || segments.length < 3 || segments[0] !== 'p') return false;
  const [, ref, tab, ...rest] = segments;
  return WORKSPACE_REF.test(ref!) && LINKED_TABS.has(tab!) && rest.every((s) => TOKEN_CHARS.test(s));
}

/** `/p/<ref>` with any further plain segments (an optional trailing slash). */
export function isWorkspacePath(path: string): boolean {
  const segments = segmentsOf(path, true);
  if (!segments || segments.length < 2 || segments[0] !== 'p') return false;
  const [, ref, ...rest] = segments;
  return WORKSPACE_REF.test(ref!) && rest.every((s) => TOKEN_CHARS.test(s));
}

/** `/invite/<token>` and `/meet/<token>`, with an optional trailing slash. */
export function isInvitationPath(path: string): boolean {
  const segments = segmentsOf(path, true);
  return !!segments && segments.length === 2 && (segments[0] === 'invite' || segments[0] === 'meet') && TOKEN_CHARS.test(segments[1]!);
}
