/**
 * What the quick switcher lists, in which order. Before anything is typed: the chats with unread
 * messages and the latest ones, the sections of the open workspace, then the workspaces (unread
 * first). Once something is typed: everything that matches it, best match first, where a match
 * may skip letters ("nws" finds "Northwind Studio") but whole words and beginnings count most.
 */
import { compareActivity } from '../../conversations/chatOrder';

export type SwitcherKind = 'conversation' | 'section' | 'workspace';

export interface SwitcherItem {
  /** Unique among the items (also the value the list selects by). */
  id: string;
  kind: SwitcherKind;
  label: string;
  /** A few words shown after the label ("Direct message", "Workspace"). */
  detail: string;
  /** Further words that find the item, weaker than its label. */
  keywords: readonly string[];
  unread: number;
  /** Last activity in ms since the epoch, null when unknown. */
  at: number | null;
  href: string;
}

export interface SwitcherGroup<T extends SwitcherItem = SwitcherItem> {
  heading: string;
  items: T[];
}

/** Chats shown before anything is typed. */
export const RECENT_CHAT_LIMIT = 6;
/** Matches shown for a query. */
export const RESULT_LIMIT = 30;

const KIND_ORDER: Record<SwitcherKind, number> = { conversation: 0, section: 1, workspace: 2 };

/** Lower case without accents, so "Zoë" is found by "zoe". */
export function foldText(text: string): string {
  return text.normalize('NFKD').replace(/\p{M}/gu, '').toLowerCase();
}

const isWordChar = (ch: string | undefined): boolean => !!ch && /[\p{L}\p{N}]/u.test(ch);
const wordStartAt = (text: string, at: number): boolean => at === 0 || !isWordChar(text[at - 1]);

/**
 * Letters of `query` in order inside `text`, each taken at the start of a word when one is ahead,
 * else at its next place. Runs and word starts earn points; null when a letter is missing.
 */
function scatteredScore(query: string, text: string): number | null {
  let from = 0;
  let previous = -2;
  let score = 0;
  for (const ch of query) {
    let at = text.indexOf(ch, from);
    if (at < 0) return null;
    if (at !== previous + 1) {
      // Prefer a word start further on to a letter in the middle of a word.
      for (let probe = at; probe >= 0; probe = text.indexOf(ch, probe + 1)) {
        if (wordStartAt(text, probe)) {
          at = probe;
          break;
        }
      }
    }
    score += at === previous + 1 ? 6 : wordStartAt(text, at) ? 5 : 1;
    previous = at;
    from = at + 1;
  }
  return score;
}

/** How well one folded word of the query matches a folded text; null when it does not. */
function termScore(term: string, text: string): number | null {
  if (text === term) return 1000;
  if (text.startsWith(term)) return 900 - Math.min(text.length - term.length, 99);
  let at = text.indexOf(term);
  while (at > 0 && !wordStartAt(text, at)) at = text.indexOf(term, at + 1);
  if (at > 0) return 700 - Math.min(at, 99);
  const inside = text.indexOf(term);
  if (inside >= 0) return 500 - Math.min(inside, 99);
  const scattered = scatteredScore(term, text);
  return scattered === null ? null : Math.min(100 + scattered, 399);
}

/**
 * How well `query` finds the item: every word of the query must match its label or, for half
 * the points, one of its keywords. Null when it does not match.
 */
export function matchScore(query: string, item: Pick<SwitcherItem, 'label' | 'keywords'>): number | null {
  const terms = foldText(query).split(/\s+/).filter(Boolean);
  if (terms.length === 0) return 0;
  const label = foldText(item.label);
  const keywords = item.keywords.map(foldText);
  let total = 0;
  for (const term of terms) {
    const inLabel = termScore(term, label);
    const inKeywords = keywords.reduce<number | null>((best, keyword) => {
      const score = termScore(term, keyword);
      return score === null ? best : Math.max(best ?? 0, score / 2);
    }, null);
    if (inLabel === null && inKeywords === null) return null;
    total += Math.max(inLabel ?? 0, inKeywords ?? 0);
  }
  return total / terms.length;
}

const byActivity = (a: SwitcherItem, b: SwitcherItem): number => compareActivity(a, b);

/** Unread workspaces first; otherwise as listed (their activity is not known). */
const byUnread = (a: SwitcherItem, b: SwitcherItem): number => Number(b.unread > 0) - Number(a.unread > 0);

export function switcherGroups<T extends SwitcherItem>(items: readonly T[], query: string): SwitcherGroup<T>[] {
  if (query.trim() === '') {
    const of = (kind: SwitcherKind) => items.filter((item) => item.kind === kind);
    const groups: SwitcherGroup<T>[] = [
      { heading: 'Chats', items: of('conversation').sort(byActivity).slice(0, RECENT_CHAT_LIMIT) },
      { heading: 'Go to', items: of('section') },
      { heading: 'Workspaces', items: of('workspace').sort(byUnread) },
    ];
    return groups.filter((group) => group.items.length > 0);
  }
  const matches = items.flatMap((item) => {
    const score = matchScore(query, item);
    return score === null ? [] : [{ item, score }];
  });
  matches.sort((a, b) => b.score - a.score || byActivity(a.item, b.item) || KIND_ORDER[a.item.kind] - KIND_ORDER[b.item.kind]);
  const results = matches.slice(0, RESULT_LIMIT).map((m) => m.item);
  return results.length > 0 ? [{ heading: 'Results', items: results }] : [];
}
