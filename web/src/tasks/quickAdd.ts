/**
 * Quick add: one typed line becomes a task title plus an assignee (`@name`), a priority
 * (`!high`), labels (`#name`) and a due date read from plain words ("friday", "in 3 days",
 * "12 march"). Words that are not read stay in the title, so nothing the user typed is lost.
 * Pure: the people, labels and the current time come in.
 */
import type { TaskPriority } from '../stores/taskStore/taskTypes';

export interface QuickAddPerson {
  user_id: string;
  name: string;
}

export interface QuickAddLabel {
  id: string;
  name: string;
}

/** The parts a form already fixed: words for them stay in the title. */
export type QuickAddPart = 'assignee' | 'priority' | 'labels' | 'due';

export interface QuickAddInput {
  line: string;
  people: readonly QuickAddPerson[];
  labels: readonly QuickAddLabel[];
  me: string;
  now: Date;
  fixed?: ReadonlySet<QuickAddPart>;
}

export interface QuickAddResult {
  title: string;
  assigneeId: string | null;
  priority: TaskPriority | null;
  /** Label ids. */
  labels: string[];
  /** Local 17:00 on the day read. */
  dueAt: Date | null;
}

/** Every date read or picked without a time falls at this local hour. */
export const DUE_HOUR = 17;

const PRIORITY_WORDS: Record<string, TaskPriority> = {
  high: 'high',
  h: 'high',
  urgent: 'high',
  important: 'high',
  low: 'low',
  l: 'low',
  normal: 'normal',
  n: 'normal',
};

const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
const MONTHS = ['january', 'february', 'march', 'april', 'may', 'june', 'july', 'august', 'september', 'october', 'november', 'december'];

/** The index of the name `word` is the start of (three letters at least), or -1. */
function namePrefixIndex(names: readonly string[], word: string): number {
  if (word.length < 3) return -1;
  return names.findIndex((name) => name.startsWith(word));
}

/** Local `DUE_HOUR` on the given calendar day, or null when that day does not exist (31 February). */
export function dueOn(year: number, month: number, day: number): Date | null {
  const date = new Date(year, month, day, DUE_HOUR, 0, 0, 0);
  return date.getFullYear() === year && date.getMonth() === month && date.getDate() === day ? date : null;
}

/** 17:00 local time `days` calendar days from now (the Date rolls over month and year ends). */
const daysAhead = (now: Date, days: number): Date => new Date(now.getFullYear(), now.getMonth(), now.getDate() + days, DUE_HOUR, 0, 0, 0);

/** Lower case without a trailing comma or full stop. */
const dateWord = (word: string): string => word.toLowerCase().replace(/[,.]$/, '');

const DAY_OF_MONTH = /^(\d{1,2})(st|nd|rd|th)?$/;

function dayOfMonth(word: string | undefined): number | null {
  const match = word === undefined ? null : DAY_OF_MONTH.exec(word);
  if (!match) return null;
  const day = Number(match[1]);
  return day >= 1 && day <= 31 ? day : null;
}

/** The day this year, or next year once 17:00 on it has passed; null for a day the month lacks. */
function nextDayOfMonth(now: Date, month: number, day: number): Date | null {
  const thisYear = dueOn(now.getFullYear(), month, day);
  if (!thisYear) return null;
  return thisYear.getTime() > now.getTime() ? thisYear : dueOn(now.getFullYear() + 1, month, day);
}

interface DateRead {
  date: Date;
  /** How many words the phrase used. */
  used: number;
}

/** A date phrase (without its leading by/on/due) at the start of `words`, or null. */
function readDateCore(words: readonly string[], now: Date): DateRead | null {
  const [first, second, third] = words;
  if (first === 'today' || first === 'tonight') return withUsed(daysAhead(now, 0), 1);
  if (first === 'tomorrow' || first === 'tmrw' || first === 'tmr') return withUsed(daysAhead(now, 1), 1);
  if (first === 'next' && second === 'week') {
    // The coming Monday, never today: on a Monday that is a week ahead.
    const ahead = (8 - now.getDay()) % 7 || 7;
    return withUsed(daysAhead(now, ahead), 2);
  }
  if (first === 'in' && second !== undefined && /^\d+$/.test(second) && third !== undefined) {
    const count = Number(second);
    if (third === 'day' || third === 'days') return withUsed(daysAhead(now, count), 3);
    if (third === 'week' || third === 'weeks') return withUsed(daysAhead(now, count * 7), 3);
  }
  if (first === undefined) return null;
  const weekday = namePrefixIndex(WEEKDAYS, first);
  if (weekday >= 0) return withUsed(daysAhead(now, (weekday - now.getDay() + 7) % 7 || 7), 1);
  const iso = /^(\d{4})-(\d{2})-(\d{2})$/.exec(first);
  if (iso) return withUsed(dueOn(Number(iso[1]), Number(iso[2]) - 1, Number(iso[3])), 1);
  const dayFirst = dayOfMonth(first);
  const monthSecond = second === undefined ? -1 : namePrefixIndex(MONTHS, second);
  if (dayFirst !== null && monthSecond >= 0) return withUsed(nextDayOfMonth(now, monthSecond, dayFirst), 2);
  const monthFirst = namePrefixIndex(MONTHS, first);
  const daySecond = dayOfMonth(second);
  if (monthFirst >= 0 && daySecond !== null) return withUsed(nextDayOfMonth(now, monthFirst, daySecond), 2);
  return null;
}

const withUsed = (date: Date | null, used: number): DateRead | null => (date ? { date, used } : null);

/** A date phrase starting at `words[0]`, with an optional leading by/on/due. */
export function readDatePhrase(rawWords: readonly string[], now: Date): DateRead | null {
  // Only the few words a phrase can use are looked at, however long the line.
  const words = rawWords.slice(0, 4).map(dateWord);
  const lead = words[0] === 'by' || words[0] === 'on' || words[0] === 'due' ? 1 : 0;
  const read = readDateCore(words.slice(lead), now);
  return read ? { date: read.date, used: read.used + lead } : null;
}

function findPerson(people: readonly QuickAddPerson[], text: string): QuickAddPerson | undefined {
  const wanted = text.toLowerCase();
  return people.find((person) => {
    const name = person.name.toLowerCase();
    return name.startsWith(wanted) || name.split(/\s+/).some((part) => part.startsWith(wanted));
  });
}

function findLabel(labels: readonly QuickAddLabel[], text: string): QuickAddLabel | undefined {
  const wanted = text.toLowerCase();
  return labels.find((l) => l.name.toLowerCase() === wanted) ?? labels.find((l) => l.name.toLowerCase().startsWith(wanted));
}

export function parseQuickAdd(input: QuickAddInput): QuickAddResult {
  const fixed = input.fixed ?? new Set<QuickAddPart>();
  const words = input.line.split(/\s+/).filter((w) => w !== '');
  const title: string[] = [];
  const result: QuickAddResult = { title: '', assigneeId: null, priority: null, labels: [], dueAt: null };
  let assigneeTaken = false;

  for (let at = 0; at < words.length; at += 1) {
    const word = words[at] ?? '';
    if (!fixed.has('assignee') && !assigneeTaken && word.length > 1 && word.startsWith('@')) {
      const text = word.slice(1);
      const id = text.toLowerCase() === 'me' ? input.me : findPerson(input.people, text)?.user_id;
      if (id) {
        result.assigneeId = id;
        assigneeTaken = true;
        continue;
      }
    }
    if (!fixed.has('priority') && word.startsWith('!')) {
      const priority = PRIORITY_WORDS[word.slice(1).toLowerCase()];
      if (priority) {
        result.priority = priority;
        continue;
      }
    }
    if (!fixed.has('labels') && word.length > 1 && word.startsWith('#') && !/^#\d+$/.test(word)) {
      const label = findLabel(input.labels, word.slice(1));
      if (label) {
        if (!result.labels.includes(label.id)) result.labels.push(label.id);
        continue;
      }
    }
    if (!fixed.has('due') && result.dueAt === null) {
      const read = readDatePhrase(words.slice(at), input.now);
      if (read) {
        result.dueAt = read.date;
        at += read.used - 1;
        continue;
      }
    }
    title.push(word);
  }
  result.title = title.join(' ');
  return result;
}
