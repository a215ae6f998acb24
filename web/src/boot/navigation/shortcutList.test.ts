// The list of shortcuts follows the platform: the desktop client's own keys only there, Cmd on
// Apple systems, and every section with its letter.
import { describe, expect, it } from 'vitest';
import { WORKSPACE_SECTIONS } from '../../workspaces/sections';
import { shortcutGroups } from './shortcutList';

const keysOf = (platform: { apple: boolean; desktop: boolean }, action: string) =>
  shortcutGroups(platform)
    .flatMap((g) => g.entries)
    .find((e) => e.action === action)
    ?.ways.map((w) => w.keys.join(w.sequence ? ' then ' : '+'));

describe('shortcut list', () => {
  it.each([
    [{ apple: false, desktop: false }, 'Go to Chat', ['G then C']],
    [{ apple: false, desktop: true }, 'Go to Chat', ['G then C', 'Ctrl+2']],
    [{ apple: false, desktop: true }, 'Go to Agents', ['G then A', 'Ctrl+8']],
    [{ apple: true, desktop: false }, 'Search or jump to', ['⌘+K']],
    [{ apple: false, desktop: false }, 'Show keyboard shortcuts', ['?', 'Ctrl+/']],
    [{ apple: false, desktop: false }, 'Next chat', ['Alt+↓']],
    [{ apple: false, desktop: true }, 'Larger', ['Ctrl++', 'Ctrl+=']],
    [{ apple: false, desktop: false }, 'Larger', undefined],
  ])('on %j, "%s" is %j', (platform, action, expected) => {
    expect(keysOf(platform, action)).toEqual(expected);
  });

  it('offers every section, in the sidebar\'s order', () => {
    const desktop = { apple: false, desktop: true };
    const listed = shortcutGroups(desktop).find((g) => g.title === 'Workspace sections')!.entries;
    expect(listed.map((e) => e.action)).toEqual(WORKSPACE_SECTIONS.map((s) => `Go to ${s.label}`));
  });
});
