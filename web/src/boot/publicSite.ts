/**
 * The public website shares this build. On its origin only the public pages are served; any
 * other path is the web app's and moves to the web app origin.
 */

const PUBLIC_PAGE = /^\/(?:pricing|downloads|developers|contact|cookies|terms|privacy)?\/?$/;

export const isPublicPage = (path: string): boolean => PUBLIC_PAGE.test(path);

export type PublicSiteStep = { kind: 'app' } | { kind: 'publicSite' } | { kind: 'redirect'; to: string };

export function publicSiteStep(location: URL, publicSiteOrigin: string, webAppOrigin: string): PublicSiteStep {
  // One origin serving both (the local dev stack) must not redirect to itself forever.
  if (location.origin !== publicSiteOrigin || publicSiteOrigin === webAppOrigin) return { kind: 'app' };
  if (isPublicPage(location.pathname)) return { kind: 'publicSite' };
  return { kind: 'redirect', to: `${webAppOrigin}${location.pathname}${location.search}${location.hash}` };
}

/** True on the public website's own origin (when it is not also the web app's). */
export function onPublicSite(location: URL, publicSiteOrigin: string, webAppOrigin: string): boolean {
  return publicSiteStep(location, publicSiteOrigin, webAppOrigin).kind === 'publicSite';
}
