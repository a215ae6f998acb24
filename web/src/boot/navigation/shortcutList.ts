/**
 * Every keyboard shortcut of the application as the shortcut list and the sidebar's tooltips
 * show them, for this platform: Cmd on Apple systems, the desktop client's own keys only there.
 */
import { WORKSPACE_SECTIONS, type WorkspaceSection } from '../../workspaces/sections';

/** One way to give a shortcut: keys held together (a chord), or pressed one after another. */
export interface KeyWay {
  keys: string[];
  sequence?: boolean;
}

export interface ShortcutEntry {
  action: string;
  ways: KeyWay[];
}

export interface ShortcutGroup {
  title: string;
  entries: ShortcutEntry[];
}

export interface Platform {
  apple: boolean;
  desktop: boolean;
}

const modifierOf = (platform: Platform): string => (platform.apple ? '⌘' : 'Ctrl');

/** G then the section's letter; in the desktop client also Ctrl and its place in the list. */
export function sectionWays(section: WorkspaceSection, platform: Platform): KeyWay[] {
  const ways: KeyWay[] = [{ keys: ['G', section.key.toUpperCase()], sequence: true }];
  const place = WORKSPACE_SECTIONS.indexOf(section) + 1;
  if (platform.desktop && place > 0 && place <= 9) ways.push({ keys: [modifierOf(platform), String(place)] });
  return ways;
}

export function shortcutGroups(platform: Platform): ShortcutGroup[] {
  const mod = modifierOf(platform);
  const groups: ShortcutGroup[] = [
    {
      title: 'Anywhere',
      entries: [
        { action: 'Search or jump to', ways: [{ keys: [mod, 'K'] }] },
        { action: 'Show keyboard shortcuts', ways: [{ keys: ['?'] }, { keys: [mod, '/'] }] },
      ],
    },
    {
      title: 'Workspace sections',
      entries: WORKSPACE_SECTIONS.map((section) => ({ action: `Go to ${section.label}`, ways: sectionWays(section, platform) })),
    },
    {
      title: 'Chat',
      entries: [
        { action: 'Previous chat', ways: [{ keys: ['Alt', '↑'] }] },
        { action: 'Next chat', ways: [{ keys: ['Alt', '↓'] }] },
      ],
    },
  ];
  // The zoom keys of the desktop client (browsers zoom on their own).
  if (platform.desktop) {
    groups.push({
      title: 'View size',
      entries: [
        { action: 'Larger', ways: [{ keys: [mod, '+'] }, { keys: [mod, '='] }] },
        { action: 'Smaller', ways: [{ keys: [mod, '-'] }] },
        { action: 'Actual size', ways: [{ keys: [mod, '0'] }] },
      ],
    });
  }
  return groups;
}
