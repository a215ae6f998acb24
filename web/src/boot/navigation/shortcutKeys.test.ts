// The shortcut reader: which presses (and sequences of presses, on a clock the test moves)
// ask for the switcher, the shortcut list or a section, and where they do not count.
import { describe, expect, it } from 'vitest';
import { SEQUENCE_WINDOW_MS, ShortcutReader, type KeyPress, type PressContext, type ShortcutCommand } from './shortcutKeys';

const BROWSER: PressContext = { apple: false, desktop: false, inTextField: false, inOverlay: false, inWorkspace: true };

/** A press written as "ctrl+k", "shift+?", "g", or "wait:<ms>" to move the clock. */
type Step = string;

function press(step: string): KeyPress {
  const parts = step.split('+');
  const key = parts.pop()!;
  const has = (m: string) => parts.includes(m);
  return { key, ctrlKey: has('ctrl'), metaKey: has('meta'), altKey: has('alt'), shiftKey: has('shift'), defaultPrevented: has('handled') };
}

const describeCommand = (c: ShortcutCommand | null): string | null => (c === null ? null : c.kind === 'section' ? `section:${c.section.id}` : c.kind);

/** The commands a run of steps gives, one entry a key press. */
function run(steps: Step[], context: Partial<PressContext> = {}): (string | null)[] {
  let clock = 1_000_000;
  const reader = new ShortcutReader(() => clock);
  const out: (string | null)[] = [];
  for (const step of steps) {
    if (step.startsWith('wait:')) clock += Number(step.slice(5));
    else out.push(describeCommand(reader.read(press(step), { ...BROWSER, ...context })));
  }
  return out;
}

describe('shortcut reader', () => {
  it.each<[string, Step[], Partial<PressContext>, (string | null)[]]>([
    ['Ctrl+K opens the switcher, even in a text field', ['ctrl+k', 'ctrl+K'], { inTextField: true }, ['switcher', 'switcher']],
    ['Cmd+K opens it on Apple systems only', ['meta+k'], { apple: true }, ['switcher']],
    ['Cmd+K means nothing elsewhere', ['meta+k'], {}, [null]],
    ['Ctrl+Shift+K and Ctrl+Alt+K are someone else\'s', ['ctrl+shift+k', 'ctrl+alt+k'], {}, [null, null]],
    ['a press already handled is left alone', ['handled+ctrl+k'], {}, [null]],
    ['? and Ctrl+/ show the shortcuts, also where "/" needs Shift', ['shift+?', 'ctrl+/', 'ctrl+shift+/'], {}, ['shortcuts', 'shortcuts', 'shortcuts']],
    ['? in a text field is typing', ['shift+?'], { inTextField: true }, [null]],
    ['G then a letter opens its section', ['g', 'c', 'g', 'b', 'g', 'a'], {}, [null, 'section:chat', null, 'section:boards', null, 'section:agents']],
    ['the letter may come with Caps Lock', ['G', 'T'], {}, [null, 'section:tasks']],
    ['Shift on the way does not break the sequence', ['g', 'Shift', 'h'], {}, [null, null, 'section:home']],
    ['G then G starts again', ['g', 'g', 'm'], {}, [null, null, 'section:meetings']],
    ['a letter alone does nothing', ['c', 'h'], {}, [null, null]],
    ['another key between G and the letter ends the sequence', ['g', 'x', 'c'], {}, [null, null, null]],
    ['G with Shift is not G', ['shift+G', 'c'], {}, [null, null]],
    ['G and the letter count only outside text fields', ['g', 'c'], { inTextField: true }, [null, null]],
    ['nor inside dialogs and menus', ['g', 'c'], { inOverlay: true }, [null, null]],
    ['nor outside a workspace', ['g', 'c'], { inWorkspace: false }, [null, null]],
    ['in the desktop client Ctrl+1 to Ctrl+8 open the sections in order', ['ctrl+1', 'ctrl+2', 'ctrl+8', 'ctrl+9'], { desktop: true }, ['section:home', 'section:chat', 'section:agents', null]],
    ['in a browser Ctrl+digits stay the browser\'s', ['ctrl+1', 'ctrl+5'], {}, [null, null]],
    ['Ctrl+digits even work in a text field in the desktop client', ['ctrl+3'], { desktop: true, inTextField: true }, ['section:tasks']],
  ])('%s', (_, steps, context, expected) => {
    expect(run(steps, context)).toEqual(expected);
  });

  it.each([
    ['at the edge of the window', SEQUENCE_WINDOW_MS, 'section:files'],
    ['just after it', SEQUENCE_WINDOW_MS + 1, null],
  ])('takes the letter %s', (_, wait, expected) => {
    expect(run(['g', `wait:${wait}`, 'f'])).toEqual([null, expected]);
  });

  it('starts a new sequence with a G that came too late for the old one', () => {
    expect(run(['g', `wait:${SEQUENCE_WINDOW_MS * 3}`, 'g', 'wait:100', 'i'])).toEqual([null, null, 'section:time']);
  });
});
