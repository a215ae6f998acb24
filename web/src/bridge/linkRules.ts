/**
 * What a click on a link does in desktop mode: links into the application stay inside it,
 * links to other sites go to the system's browser, everything else behaves as the webview would.
 */
import { isLinkableWorkspacePath, keepQuery, sharedLinkTarget, type AppTarget } from './addressRules';

export type LinkDecision =
  | { kind: 'internal'; target: AppTarget }
  | { kind: 'external'; url: string }
  | { kind: 'default' };

export interface LinkContext {
  /** `location.origin` of the page (may be "null" for an opaque custom-scheme origin). */
  pageOrigin: string;
  webAppOrigin: string;
  publicSiteOrigin: string;
  /** The shell's own custom scheme, such as "app:". */
  shellScheme: string;
}

const KEPT_VALUE = /^[A-Za-z0-9_-]{1,100}$/;
const keptValue = (value: string) => KEPT_VALUE.test(value);
const WORKSPACE_QUERY = { task: keptValue, message: keptValue, scope: keptValue, view: keptValue, tab: keptValue };

function hostOf(origin: string): string | null {
  try {
    return new URL(origin).host;
  } catch {
    return null;
  }
}

// An address counts as one of ours when it is the service's https web app or public site
// (default port only), the page's own origin, or the shell's scheme on its own host.
function isApplicationAddress(url: URL, context: LinkContext): boolean {
  if (url.protocol === 'https:' && url.port === '') {
    const hosts = [hostOf(context.webAppOrigin), hostOf(context.publicSiteOrigin)];
    if (hosts.includes(url.host)) return true;
  }
  if (url.origin !== 'null' && url.origin === context.pageOrigin) return true;
  const shellOrigin = `${context.shellScheme}//localhost`;
  return (
    url.protocol === context.shellScheme &&
    url.hostname === 'localhost' &&
    (context.pageOrigin === shellOrigin || context.pageOrigin === 'null')
  );
}

function internalTarget(url: URL): AppTarget | null {
  if (url.username || url.password || url.hash) return null;
  const shared = sharedLinkTarget(url.pathname, url.searchParams);
  if (shared) return shared;
  if (isLinkableWorkspacePath(url.pathname)) return { path: url.pathname, search: keepQuery(url.searchParams, WORKSPACE_QUERY) };
  return null;
}

const isSameOrigin = (url: URL, context: LinkContext) => url.origin !== 'null' && url.origin === context.pageOrigin;

/** Decides what a click on a link to `href` (already resolved against the page) should do. */
export function decideLink(href: string, context: LinkContext): LinkDecision {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return { kind: 'default' };
  }
  if (isApplicationAddress(url, context)) {
    const target = internalTarget(url);
    if (target) return { kind: 'internal', target };
  }
  const opensElsewhere = ['https:', 'http:', 'mailto:'].includes(url.protocol);
  if (opensElsewhere && !isSameOrigin(url, context)) return { kind: 'external', url: url.href };
  return { kind: 'default' };
}
