// Reads what the X server shows: top-level windows by title, their size and whether they are
// mapped. The tests use it to see windows the way the user's desktop sees them.
import { execFileSync } from 'node:child_process';

function run(cmd, args) {
  try {
    return execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch (error) {
    return error.stdout ?? '';
  }
}

// Windows whose title is exactly `title` (the client's own top-level windows).
export function windowsTitled(title, { onlyVisible = false } = {}) {
  const args = ['search'];
  if (onlyVisible) args.push('--onlyvisible');
  args.push('--name', `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);
  return run('xdotool', args).split('\n').filter(Boolean).map(Number);
}

export function windowInfo(id) {
  const text = run('xwininfo', ['-id', String(id)]);
  const num = (label) => Number((text.match(new RegExp(`${label}:\\s+(-?\\d+)`)) ?? [])[1]);
  return {
    id,
    width: num('Width'),
    height: num('Height'),
    mapped: /Map State:\s+IsViewable/.test(text),
  };
}

// Asks the window manager to close the window, as its close button or Alt+F4 would.
export function requestClose(id) {
  execFileSync('wmctrl', ['-i', '-c', `0x${id.toString(16)}`]);
}
