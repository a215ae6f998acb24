// The quick switcher's order: what comes first before anything is typed, and which items a
// query finds, best first.
import { describe, expect, it } from 'vitest';
import { matchScore, RECENT_CHAT_LIMIT, switcherGroups, type SwitcherItem, type SwitcherKind } from './switcherRanking';

function item(kind: SwitcherKind, label: string, extra: Partial<SwitcherItem> = {}): SwitcherItem {
  return { id: `${kind}:${label}`, kind, label, detail: '', keywords: [], unread: 0, at: null, href: `/${label}`, ...extra };
}

const ITEMS: SwitcherItem[] = [
  item('conversation', 'General', { at: 300 }),
  item('conversation', 'Ben Okafor', { at: 500 }),
  item('conversation', 'Launch plan', { unread: 2, at: 100 }),
  item('conversation', 'Design reviews', { keywords: ['Zoë Marsh', 'Eli Brandt'], at: 200 }),
  item('section', 'Go to Tasks', { keywords: ['Tasks'] }),
  item('section', 'Go to Chat', { keywords: ['Chat'] }),
  item('workspace', 'Northwind Studio'),
  item('workspace', 'Harbor Research', { unread: 1 }),
];

const labels = (query: string) => switcherGroups(ITEMS, query).map((g) => [g.heading, g.items.map((i) => i.label)]);

describe('quick switcher order', () => {
  it('puts unread and recent chats first, then the sections, then the workspaces with unread ones first', () => {
    expect(labels('')).toEqual([
      ['Chats', ['Launch plan', 'Ben Okafor', 'General', 'Design reviews']],
      ['Go to', ['Go to Tasks', 'Go to Chat']],
      ['Workspaces', ['Harbor Research', 'Northwind Studio']],
    ]);
    expect(labels('   ')).toEqual(labels(''));
  });

  it('shows only the latest chats before anything is typed, but finds every chat by name', () => {
    const many = Array.from({ length: RECENT_CHAT_LIMIT + 3 }, (_, i) => item('conversation', `Chat ${i}`, { at: i }));
    const [recent] = switcherGroups(many, '');
    expect(recent!.items.map((i) => i.label)).toEqual(['Chat 8', 'Chat 7', 'Chat 6', 'Chat 5', 'Chat 4', 'Chat 3']);
    expect(switcherGroups(many, 'chat 0')[0]!.items[0]!.label).toBe('Chat 0');
  });

  it.each([
    ['a name it begins', 'gen', ['General']],
    ['beginnings of words before letters inside them, earlier ones first', 'ch', ['Go to Chat', 'Launch plan', 'Harbor Research']],
    ['letters skipped, best at word starts', 'nws', ['Northwind Studio', 'Design reviews']],
    ['every word of the query, in any order', 'studio north', ['Northwind Studio']],
    ['accents and case ignored, and a group by its members', 'ZOE', ['Design reviews']],
    ['a section by its name', 'tasks', ['Go to Tasks']],
    ['nothing for letters that are not there', 'qqq', []],
  ])('finds %s ("%s")', (_, query, expected) => {
    expect(switcherGroups(ITEMS, query).flatMap((g) => g.items.map((i) => i.label))).toEqual(expected);
  });

  it('breaks equal matches by unread, then by the latest activity', () => {
    const tied = [item('conversation', 'Team one', { at: 9 }), item('conversation', 'Team two', { unread: 1, at: 1 }), item('conversation', 'Team six', { at: 5 })];
    expect(switcherGroups(tied, 'team')[0]!.items.map((i) => i.label)).toEqual(['Team two', 'Team one', 'Team six']);
  });

  it('scores a whole name above its beginning, a beginning above a later word, and a word above scattered letters', () => {
    const score = (query: string, label: string) => matchScore(query, { label, keywords: [] })!;
    expect(score('general', 'General')).toBeGreaterThan(score('gen', 'General'));
    expect(score('gen', 'General')).toBeGreaterThan(score('gen', 'The general'));
    expect(score('gen', 'The general')).toBeGreaterThan(score('gen', 'Agenda'));
    expect(score('gen', 'Agenda')).toBeGreaterThan(score('gnl', 'General'));
    expect(matchScore('gen', { label: 'Chat', keywords: ['General'] })).toBeLessThan(score('gen', 'General'));
  });
});
