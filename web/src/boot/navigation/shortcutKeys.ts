/**
 * The application's own keyboard shortcuts, read from key presses without touching the page:
 * the caller says where the press happened, and gets back what to do (or nothing).
 *
 * - Ctrl+K (on Apple systems Cmd+K as well) opens or closes the quick switcher, from anywhere.
 * - "?" (outside text fields) or Ctrl+/ shows the list of shortcuts.
 * - G, then a section's letter within a second and a half, opens that section of the open
 *   workspace; both are plain letters, so they count only outside text fields and dialogs.
 * - In the desktop client, Ctrl+1 to Ctrl+8 open the sections in their order (browsers keep
 *   those keys for their own tabs).
 * The time between G and the letter comes from the clock given to the reader.
 */
import { WORKSPACE_SECTIONS, type WorkspaceSection } from '../../workspaces/sections';

/** How long after G its letter still counts. */
export const SEQUENCE_WINDOW_MS = 1500;

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  /** Someone closer to the focus already acted on the press. */
  defaultPrevented: boolean;
}

export interface PressContext {
  apple: boolean;
  desktop: boolean;
  /** The focus is in something that takes typing (a field, a text area, editable text). */
  inTextField: boolean;
  /** The focus is in a dialog or menu, whose own keys come first. */
  inOverlay: boolean;
  /** A workspace is open, so its sections can be opened. */
  inWorkspace: boolean;
}

export type ShortcutCommand = { kind: 'switcher' } | { kind: 'shortcuts' } | { kind: 'section'; section: WorkspaceSection };

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph', 'OS']);

/** Ctrl, or on Apple systems Cmd or Ctrl, with no Alt. */
function commandModifier(press: KeyPress, context: PressContext): boolean {
  if (press.altKey) return false;
  return press.ctrlKey || (context.apple && press.metaKey);
}

export class ShortcutReader {
  /** When G was pressed, while its letter may still follow. */
  #gAt: number | null = null;

  constructor(
    private readonly now: () => number = () => Date.now(),
    private readonly sections: readonly WorkspaceSection[] = WORKSPACE_SECTIONS,
  ) {}

  /** What a key press asks for; the caller prevents the browser's own use of a press that returns a command. */
  read(press: KeyPress, context: PressContext): ShortcutCommand | null {
    // Holding Shift (or another modifier) on the way to the next key neither ends nor starts anything.
    if (MODIFIER_KEYS.has(press.key)) return null;
    const gAt = this.#gAt;
    this.#gAt = null;
    if (press.defaultPrevented) return null;

    if (commandModifier(press, context)) return this.#chord(press, context);
    if (press.ctrlKey || press.metaKey || press.altKey || context.inTextField || context.inOverlay) return null;

    if (press.key === '?') return { kind: 'shortcuts' };
    const letter = press.shiftKey ? '' : press.key.toLowerCase();
    if (gAt !== null && this.now() - gAt <= SEQUENCE_WINDOW_MS) {
      const section = this.sections.find((s) => s.key === letter);
      if (section && context.inWorkspace) return { kind: 'section', section };
    }
    if (letter === 'g' && context.inWorkspace) this.#gAt = this.now();
    return null;
  }

  #chord(press: KeyPress, context: PressContext): ShortcutCommand | null {
    const key = press.key.toLowerCase();
    // Some keyboards need Shift to type "/", so Shift does not matter there.
    if (key === '/') return { kind: 'shortcuts' };
    if (press.shiftKey) return null;
    if (key === 'k') return { kind: 'switcher' };
    const index = /^[1-9]$/.test(key) ? Number(key) - 1 : -1;
    const section = this.sections[index];
    if (context.desktop && context.inWorkspace && section) return { kind: 'section', section };
    return null;
  }
}
