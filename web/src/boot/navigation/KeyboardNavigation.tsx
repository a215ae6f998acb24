/**
 * The sidebar's "Search or jump to…" button and the application's keyboard shortcuts: both open
 * the quick switcher, and one listener on the window reads every shortcut.
 */
import { Search } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { isApplePlatform } from './platform';
import { QuickSwitcher, type OpenWorkspace } from './QuickSwitcher';
import { ShortcutReader, type ShortcutCommand } from './shortcutKeys';
import './navigation.css';

function useShortcutCommands(run: (command: ShortcutCommand) => void): void {
  const latest = useRef(run);
  latest.current = run;
  useEffect(() => {
    const reader = new ShortcutReader();
    const context = { apple: isApplePlatform() };
    const onKeyDown = (event: KeyboardEvent) => {
      const command = reader.read(event, context);
      if (!command) return;
      event.preventDefault();
      latest.current(command);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

export function KeyboardNavigation({ me, workspace }: { me: string; workspace: OpenWorkspace | null }) {
  const [switcher, setSwitcher] = useState(false);
  const apple = isApplePlatform();
  useShortcutCommands((command) => {
    if (command.kind === 'switcher') setSwitcher((open) => !open);
  });
  return (
    <>
      <button type="button" className="switcher-button" onClick={() => setSwitcher(true)} aria-label="Search or jump to…" aria-keyshortcuts={apple ? 'Meta+K' : 'Control+K'}>
        <Search size={16} aria-hidden="true" />
        <span className="switcher-button-label">Search or jump to…</span>
        <kbd aria-hidden="true">{apple ? '⌘ K' : 'Ctrl K'}</kbd>
      </button>
      <QuickSwitcher open={switcher} onOpenChange={setSwitcher} me={me} workspace={workspace} />
    </>
  );
}
