/** The list of every keyboard shortcut, opened with "?" or Ctrl+/. */
import { Dialog } from '../../ui/Dialog';
import { KeyCaps } from './KeyCaps';
import { shortcutGroups, type Platform } from './shortcutList';

export function ShortcutsDialog({ open, onOpenChange, platform }: { open: boolean; onOpenChange(open: boolean): void; platform: Platform }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange} title="Keyboard shortcuts" size="medium" className="shortcuts-dialog">
      <div className="shortcut-groups">
        {shortcutGroups(platform).map((group) => (
          <section key={group.title} className="shortcut-group" aria-label={group.title}>
            <h3>{group.title}</h3>
            <dl>
              {group.entries.map((entry) => (
                <div key={entry.action} className="shortcut-row">
                  <dt>{entry.action}</dt>
                  <dd>
                    <KeyCaps ways={entry.ways} />
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
