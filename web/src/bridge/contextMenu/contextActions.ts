/**
 * The entries of the desktop context menu and the window event through which components open
 * the same menu with entries of their own.
 */

export const CONTEXT_ACTIONS_EVENT = 'moxlin:context-actions';
export const ACTION_FAILED = 'Could not complete that action. Try again.';

export interface ContextAction {
  label: string;
  run(): void | Promise<void>;
}

export interface ContextMenuRequest {
  x: number;
  y: number;
  actions: ContextAction[];
  /** Move focus into the menu at once (opened from the keyboard). */
  focus: boolean;
}

const isAction = (value: unknown): value is ContextAction =>
  !!value && typeof (value as ContextAction).label === 'string' && typeof (value as ContextAction).run === 'function';

/** The request a `moxlin:context-actions` event carries, or null when its detail is unusable. */
export function contextMenuRequestOf(detail: unknown): ContextMenuRequest | null {
  if (!detail || typeof detail !== 'object') return null;
  const { x, y, actions, focus } = detail as Record<string, unknown>;
  if (!Number.isFinite(x) || !Number.isFinite(y) || !Array.isArray(actions)) return null;
  const usable = actions.filter(isAction);
  if (usable.length === 0) return null;
  return { x: x as number, y: y as number, actions: usable, focus: focus === true };
}

/** Fields and editable content keep the webview's own menu (spelling, paste). */
export function keepsBuiltInMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select')) return true;
  return target instanceof HTMLElement && target.isContentEditable;
}

async function copyText(text: string): Promise<void> {
  if (!navigator.clipboard?.writeText) throw new Error('The clipboard is not available.');
  await navigator.clipboard.writeText(text);
}

/** Copy when text is selected; Open link and Copy link on a link. */
export function builtInActions(target: EventTarget | null, selectedText: string): ContextAction[] {
  const actions: ContextAction[] = [];
  if (selectedText) actions.push({ label: 'Copy', run: () => copyText(selectedText) });
  const anchor = target instanceof Element ? target.closest('a[href]') : null;
  if (anchor instanceof HTMLAnchorElement) {
    // A synthetic click goes through the same link routing as a real one.
    actions.push({ label: 'Open link', run: () => anchor.click() });
    actions.push({ label: 'Copy link', run: () => copyText(anchor.href) });
  }
  return actions;
}
