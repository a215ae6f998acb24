/**
 * Which `moxlin://open/...` addresses the application follows, and what is left of them. They
 * come from outside (other programs, web pages, clicked notifications), so anything not in the
 * accepted shapes is refused.
 */
import {
  isAccount,
  isInvitationPath,
  isUuid,
  isWorkspacePath,
  keepQuery,
  sharedLinkTarget,
  type AppTarget,
  type QueryRules,
} from './addressRules';

// Parsed by hand: browsers of the host's generation parse unknown schemes without a host, so
// `new URL` cannot be trusted to find "open" there. The authority must be exactly "open": no
// user name, password or port.
const DEEP_LINK = /^moxlin:\/\/([^/?#]*)(\/[^?#]*)?(\?[^#]*)?(#.*)?$/i;

const NAVIGATION_QUERY: QueryRules = {
  account: isAccount,
  task: isUuid,
  message: isUuid,
  scope: (value) => value === 'all' || value === 'main' || isUuid(value),
};

function navigationTarget(path: string, query: URLSearchParams): AppTarget | null {
  if (path === '/' || path === '/projects' || isInvitationPath(path) || isWorkspacePath(path)) {
    return { path, search: keepQuery(query, NAVIGATION_QUERY) };
  }
  if (path === '/files') {
    return { path, search: keepQuery(query, { ...NAVIGATION_QUERY, tab: (value) => value === 'transfers' }) };
  }
  return null;
}

function feedbackTarget(path: string, query: URLSearchParams): AppTarget | null {
  const match = /^\/feedback\/([^/]+)$/.exec(path);
  return match && isUuid(match[1]!) ? { path, search: keepQuery(query, { account: isAccount }) } : null;
}

/** The in-application target of a deep link, or null when it must be ignored. */
export function deepLinkTarget(address: string): AppTarget | null {
  const match = DEEP_LINK.exec(address.trim());
  if (!match) return null;
  const [, authority, rawPath, rawQuery, fragment] = match;
  if (authority!.toLowerCase() !== 'open' || fragment !== undefined) return null;
  const path = rawPath || '/';
  const query = new URLSearchParams(rawQuery?.slice(1) ?? '');
  return sharedLinkTarget(path, query) ?? feedbackTarget(path, query) ?? navigationTarget(path, query);
}

/** Where a clicked desktop alert leads: its stored path through the same rules, else home. */
export function notificationTarget(path: unknown): AppTarget {
  const fallback = { path: '/', search: '' };
  if (typeof path !== 'string' || !path.startsWith('/')) return fallback;
  return deepLinkTarget(`moxlin://open${path}`) ?? fallback;
}
