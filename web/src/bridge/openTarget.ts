/**
 * Going to an address that came from outside the page (a link, a deep link, a clicked alert):
 * the window comes forward first; an address that names an account loads as a whole page,
 * because the account decides the tab's session when the page loads.
 */
import { targetText, type AppTarget } from './addressRules';
import { bringWindowForward } from './windowOps';

export interface OpenTargetDeps {
  navigate(to: string): void;
  loadPage?(to: string): void;
  bringForward?(): Promise<void>;
}

export async function openTarget(target: AppTarget, deps: OpenTargetDeps): Promise<void> {
  const { navigate, loadPage = (to) => window.location.assign(to), bringForward = bringWindowForward } = deps;
  await bringForward().catch(() => undefined);
  const to = targetText(target);
  if (new URLSearchParams(target.search).has('account')) loadPage(to);
  else navigate(to);
}
