/**
 * The sidebar's "Search or jump to…" button and the application's keyboard shortcuts: one
 * listener on the window reads every press through the shortcut reader and opens the quick
 * switcher, the list of shortcuts, or a section of the open workspace.
 */
import { Search } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { isDesktop } from '../../bridge/desktop';
import { sectionHref } from '../../workspaces/sections';
import { isApplePlatform } from './platform';
import { QuickSwitcher, type OpenWorkspace } from './QuickSwitcher';
import { ShortcutReader, type PressContext, type ShortcutCommand } from './shortcutKeys';
import type { Platform } from './shortcutList';
import { ShortcutsDialog } from './ShortcutsDialog';
import './navigation.css';

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'datetime-local', 'month', 'week', 'time']);

/** Whether typing at `target` writes text (so plain letters there are not shortcuts). */
export function takesTyping(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(target.type);
  return target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement || target.isContentEditable;
}

const inOverlay = (target: EventTarget | null): boolean => target instanceof Element && !!target.closest('[role="dialog"], [role="alertdialog"], [role="menu"]');

function useShortcutCommands(context: Omit<PressContext, 'inTextField' | 'inOverlay'>, run: (command: ShortcutCommand) => void): void {
  const latest = useRef({ context, run });
  latest.current = { context, run };
  useEffect(() => {
    const reader = new ShortcutReader();
    const onKeyDown = (event: KeyboardEvent) => {
      const command = reader.read(event, { ...latest.current.context, inTextField: takesTyping(event.target), inOverlay: inOverlay(event.target) });
      if (!command) return;
      event.preventDefault();
      latest.current.run(command);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

/** The platform as the shortcuts see it: fixed for the page's life, like the desktop flag. */
export function usePlatform(): Platform {
  const [platform] = useState<Platform>(() => ({ apple: isApplePlatform(), desktop: isDesktop() }));
  return platform;
}

export function KeyboardNavigation({ me, workspace }: { me: string; workspace: OpenWorkspace | null }) {
  const [switcher, setSwitcher] = useState(false);
  const [shortcuts, setShortcuts] = useState(false);
  const platform = usePlatform();
  const navigate = useNavigate();
  const { search } = useLocation();
  useShortcutCommands({ ...platform, inWorkspace: workspace !== null }, (command) => {
    if (command.kind === 'switcher') {
      setShortcuts(false);
      setSwitcher((open) => !open);
    } else if (command.kind === 'shortcuts') {
      setSwitcher(false);
      setShortcuts((open) => !open);
    } else if (workspace) {
      void navigate(sectionHref(workspace.ref, command.section, search));
    }
  });
  return (
    <>
      <button type="button" className="switcher-button" onClick={() => setSwitcher(true)} aria-label="Search or jump to…" aria-keyshortcuts={platform.apple ? 'Meta+K' : 'Control+K'}>
        <Search size={16} aria-hidden="true" />
        <span className="switcher-button-label">Search or jump to…</span>
        <kbd aria-hidden="true">{platform.apple ? '⌘ K' : 'Ctrl K'}</kbd>
      </button>
      <QuickSwitcher open={switcher} onOpenChange={setSwitcher} me={me} workspace={workspace} />
      <ShortcutsDialog open={shortcuts} onOpenChange={setShortcuts} platform={platform} />
    </>
  );
}
