/**
 * Desktop mode: the application's own context menu in place of the webview's, outside fields
 * and editable content.
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { useFlash } from '../../flash/FlashProvider';
import {
  ACTION_FAILED,
  builtInActions,
  CONTEXT_ACTIONS_EVENT,
  contextMenuRequestOf,
  keepsBuiltInMenu,
  type ContextAction,
  type ContextMenuRequest,
} from './contextActions';
import { placeMenu } from './placement';
import '../../ui/menu.css';
import './contextMenu.css';

function statusBarHeight(): number {
  const value = getComputedStyle(document.documentElement).getPropertyValue('--desktop-status-height');
  return Number.parseFloat(value) || 0;
}

function useOpenRequests(open: (request: ContextMenuRequest) => void): void {
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      if (event.defaultPrevented || keepsBuiltInMenu(event.target)) return;
      event.preventDefault();
      const actions = builtInActions(event.target, window.getSelection()?.toString() ?? '');
      if (actions.length) open({ x: event.clientX, y: event.clientY, actions, focus: false });
    };
    const onRequest = (event: Event) => {
      const request = contextMenuRequestOf((event as CustomEvent).detail);
      if (request) open(request);
    };
    document.addEventListener('contextmenu', onContextMenu);
    window.addEventListener(CONTEXT_ACTIONS_EVENT, onRequest);
    return () => {
      document.removeEventListener('contextmenu', onContextMenu);
      window.removeEventListener(CONTEXT_ACTIONS_EVENT, onRequest);
    };
  }, [open]);
}

function useClosingEvents(active: boolean, close: () => void): void {
  useEffect(() => {
    if (!active) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' || event.key === 'Tab') close();
    };
    const onPointer = (event: PointerEvent) => {
      if (!(event.target instanceof Element && event.target.closest('.context-menu'))) close();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    window.addEventListener('scroll', close, true);
    window.addEventListener('pointerdown', onPointer, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('pointerdown', onPointer, true);
    };
  }, [active, close]);
}

function moveFocus(menu: HTMLElement, key: string): boolean {
  const items = Array.from(menu.querySelectorAll<HTMLButtonElement>('[role="menuitem"]'));
  const index = items.indexOf(document.activeElement as HTMLButtonElement);
  const last = items.length - 1;
  const targets: Record<string, number> = {
    ArrowDown: index < 0 || index === last ? 0 : index + 1,
    ArrowUp: index <= 0 ? last : index - 1,
    Home: 0,
    End: last,
  };
  const next = targets[key];
  if (next === undefined) return false;
  items[next]?.focus();
  return true;
}

export function ContextMenu() {
  const [request, setRequest] = useState<ContextMenuRequest | null>(null);
  const [position, setPosition] = useState<{ x: number; y: number } | null>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const { show } = useFlash();

  const open = useCallback((next: ContextMenuRequest) => {
    setPosition(null);
    setRequest(next);
  }, []);
  const close = useCallback(() => setRequest(null), []);
  useOpenRequests(open);
  useClosingEvents(request !== null, close);

  // Measured before paint, so the menu never shows outside the window even for a frame.
  useLayoutEffect(() => {
    const menu = menuRef.current;
    if (!request || !menu) return;
    const { width, height } = menu.getBoundingClientRect();
    const viewport = { width: window.innerWidth, height: window.innerHeight };
    setPosition(placeMenu(request, { width, height }, viewport, statusBarHeight()));
    if (request.focus) menu.querySelector<HTMLButtonElement>('[role="menuitem"]')?.focus();
  }, [request]);

  const run = async (action: ContextAction) => {
    close();
    try {
      await action.run();
    } catch {
      show(ACTION_FAILED);
    }
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (menuRef.current && moveFocus(menuRef.current, event.key)) event.preventDefault();
  };

  if (!request) return null;
  return (
    <div
      ref={menuRef}
      className="context-menu ui-menu"
      role="menu"
      style={{ left: position?.x ?? request.x, top: position?.y ?? request.y, visibility: position ? 'visible' : 'hidden' }}
      onKeyDown={onKeyDown}
    >
      {request.actions.map((action, index) => (
        <button key={`${index}-${action.label}`} type="button" role="menuitem" className="ui-menu-item" onClick={() => void run(action)}>
          {action.label}
        </button>
      ))}
    </div>
  );
}
