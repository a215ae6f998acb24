/**
 * Which screen the user was on, derived from the address (and, for the Space, from the page), so
 * that a feedback report can carry the request outcomes that belong to what the user was looking
 * at.
 */
import { uuidOrNull } from '../ids';

export interface ScreenContext {
  surface: string;
  workspace_ref: string | null;
  space_id: string | null;
  object_id: string | null;
}

const WORKSPACE_REF = /^([0-9a-f]{8})(?:-|$)/i;
const SETTINGS_TABS = new Set(['settings', 'agents', 'setup']);

function screen(surface: string, object: string | null = null, workspaceRef: string | null = null, space: string | null = null): ScreenContext {
  return { surface, workspace_ref: workspaceRef, space_id: space, object_id: object };
}

function workspaceScreen(tab: string | undefined, id: string | undefined, query: URLSearchParams): Omit<ScreenContext, 'workspace_ref' | 'space_id'> {
  const task = uuidOrNull(query.get('task'));
  switch (tab) {
    case 'chat':
      return screen('chat', uuidOrNull(id));
    case 'tasks':
      return screen(task ? 'task' : 'tasks', task);
    case 'files':
      return screen('files', uuidOrNull(query.get('folder')));
    case 'meetings':
      return id === undefined ? screen('meetings') : screen('meeting', uuidOrNull(id));
    case 'board':
      return screen('whiteboard', uuidOrNull(id));
    case 'time':
      return screen('time');
    default:
      return screen(tab !== undefined && SETTINGS_TABS.has(tab) ? 'settings' : 'workspace');
  }
}

function outsideScreen(first: string | undefined, query: URLSearchParams): ScreenContext {
  switch (first) {
    case 'tasks': {
      const task = uuidOrNull(query.get('task'));
      return screen(task ? 'task' : 'my_tasks', task);
    }
    case 'files':
      return screen('my_files');
    case 'feedback':
      return screen('feedback');
    case 'account':
    case 'keys':
      return screen('settings');
    default:
      return screen('other');
  }
}

/**
 * The screen of an address. `visibleSpace` is the `data-feedback-space` of the innermost visible
 * element that has one; without it the `scope` query names the Space.
 */
export function screenContextOf(pathname: string, search: string, visibleSpace: string | null = null): ScreenContext {
  const segments = pathname.split('/').filter((part) => part !== '');
  const query = new URLSearchParams(search);
  if (segments[0] !== 'p' || segments[1] === undefined) return outsideScreen(segments[0], query);
  const ref = WORKSPACE_REF.exec(segments[1])?.[1]?.toLowerCase() ?? null;
  const space = uuidOrNull(visibleSpace) ?? uuidOrNull(query.get('scope'));
  return { ...workspaceScreen(segments[2], segments[3], query), workspace_ref: ref, space_id: space };
}

function isShown(element: Element): boolean {
  const view = element.ownerDocument.defaultView;
  for (let node: Element | null = element; node; node = node.parentElement) {
    if (node.hasAttribute('hidden')) return false;
    const style = view?.getComputedStyle(node);
    if (style?.display === 'none') return false;
    if (node === element && style?.visibility === 'hidden') return false;
  }
  return true;
}

function depthOf(element: Element): number {
  let depth = 0;
  for (let node = element.parentElement; node; node = node.parentElement) depth += 1;
  return depth;
}

/** The Space named by the innermost visible `data-feedback-space` element (a UUID), or null. */
export function innermostVisibleSpace(root: ParentNode): string | null {
  let found: string | null = null;
  let foundDepth = -1;
  for (const element of root.querySelectorAll('[data-feedback-space]')) {
    const space = uuidOrNull(element.getAttribute('data-feedback-space'));
    if (!space || !isShown(element)) continue;
    const depth = depthOf(element);
    if (depth > foundDepth) {
      found = space;
      foundDepth = depth;
    }
  }
  return found;
}

/** The screen the user is on now. */
export function currentScreenContext(): ScreenContext {
  if (typeof window === 'undefined') return screen('other');
  try {
    return screenContextOf(window.location.pathname, window.location.search, innermostVisibleSpace(document));
  } catch {
    return screen('other');
  }
}

const PAIRED: Record<string, string> = { files: 'file', file: 'files', tasks: 'task', task: 'tasks' };

/** Whether an event recorded on `recorded` belongs to a report made on `current`. */
export function sameScreen(recorded: ScreenContext, current: ScreenContext): boolean {
  if (recorded.workspace_ref !== current.workspace_ref || recorded.space_id !== current.space_id) return false;
  if (recorded.surface !== current.surface && PAIRED[recorded.surface] !== current.surface) return false;
  return recorded.object_id === null || current.object_id === null || recorded.object_id === current.object_id;
}
