/**
 * Desktop mode only: keeps links into the application inside it, hands links to other sites to
 * the system's browser, and follows deep links and clicked desktop alerts (main window only).
 */
import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';
import { config } from '../config';
import { deepLinkTarget, notificationTarget } from './deepLinkRules';
import { openExternal } from './commands';
import { isDesktopMainWindow, SHELL_SCHEME } from './desktop';
import { decideLink } from './linkRules';
import { subscribeWhileMounted } from './hostEvents';
import { openTarget } from './openTarget';
import type { AppTarget } from './addressRules';

const ignore = () => undefined;

/** The anchor a click landed on, when it is one the router may take over. */
function clickedAnchor(event: MouseEvent): HTMLAnchorElement | null {
  const start = event.target instanceof Element ? event.target : null;
  const anchor = start?.closest('a');
  if (!(anchor instanceof HTMLAnchorElement) || !anchor.hasAttribute('href') || anchor.hasAttribute('download')) return null;
  return anchor;
}

export function routeLinkClick(event: MouseEvent, open: (target: AppTarget) => void): void {
  const anchor = clickedAnchor(event);
  if (!anchor) return;
  const decision = decideLink(anchor.href, {
    pageOrigin: window.location.origin,
    webAppOrigin: config.webAppOrigin,
    publicSiteOrigin: config.publicSiteOrigin,
    shellScheme: SHELL_SCHEME,
  });
  if (decision.kind === 'default') return;
  event.preventDefault();
  if (decision.kind === 'internal') open(decision.target);
  else openExternal(decision.url).catch(ignore);
}

// The host answers `getCurrent` with the latest delivery on every page load; a page reloaded
// for an account switch must not follow the same link again.
const HANDLED_KEY = 'moxlin.deepLinks.handled';

function firstTarget(urls: string[] | null): { address: string; target: AppTarget } | null {
  for (const address of urls ?? []) {
    const target = typeof address === 'string' ? deepLinkTarget(address) : null;
    if (target) return { address, target };
  }
  return null;
}

function alreadyHandled(address: string): boolean {
  try {
    return sessionStorage.getItem(HANDLED_KEY) === address;
  } catch {
    return false;
  }
}

function markHandled(address: string): void {
  try {
    sessionStorage.setItem(HANDLED_KEY, address);
  } catch {
    // Without storage a reload may follow the start link once more; nothing is lost.
  }
}

export function DesktopLinkRouter() {
  const navigate = useNavigate();
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;

  useEffect(() => {
    const open = (target: AppTarget) => void openTarget(target, { navigate: (to) => navigateRef.current(to) });
    const onClick = (event: MouseEvent) => routeLinkClick(event, open);
    document.addEventListener('click', onClick, true);
    if (!isDesktopMainWindow()) return () => document.removeEventListener('click', onClick, true);

    let mounted = true;
    const follow = (urls: string[] | null, atStart: boolean) => {
      const found = firstTarget(urls);
      if (!mounted || !found || (atStart && alreadyHandled(found.address))) return;
      markHandled(found.address);
      open(found.target);
    };
    const stops = [
      subscribeWhileMounted(async () => {
        const deepLink = await import('./shell/deepLink');
        deepLink.getCurrent().then((urls) => follow(urls, true), ignore);
        return deepLink.onOpenUrl((urls) => follow(urls, false));
      }),
      subscribeWhileMounted(async () => {
        const notification = await import('./shell/notification');
        return notification.onAction((clicked) => open(notificationTarget(clicked.extra?.path)));
      }),
    ];
    return () => {
      mounted = false;
      document.removeEventListener('click', onClick, true);
      stops.forEach((stop) => stop());
    };
  }, []);

  return null;
}
