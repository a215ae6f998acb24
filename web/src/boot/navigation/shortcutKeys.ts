/**
 * The application's own keyboard shortcuts, read from key presses without touching the page:
 * the caller says where the press happened, and gets back what to do (or nothing).
 *
 * Ctrl+K (Cmd+K on Apple systems, Ctrl+K too) opens or closes the quick switcher from anywhere,
 * text fields included, as the composer has no use of its own for it.
 */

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
}

export type ShortcutCommand = { kind: 'switcher' };

/** Ctrl, or on Apple systems Cmd or Ctrl, with no Alt. */
function commandModifier(press: KeyPress, context: PressContext): boolean {
  if (press.altKey) return false;
  return press.ctrlKey || (context.apple && press.metaKey);
}

export class ShortcutReader {
  /** What a key press asks for; the caller prevents the browser's own use of a press that returns a command. */
  read(press: KeyPress, context: PressContext): ShortcutCommand | null {
    if (press.defaultPrevented) return null;
    if (commandModifier(press, context) && !press.shiftKey && press.key.toLowerCase() === 'k') return { kind: 'switcher' };
    return null;
  }
}
