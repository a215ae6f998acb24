/**
 * The rules of time tracking that need no service: how lengths read, how entries fall into days
 * and weeks, which entry ran too long and where it probably ended, what to suggest timing next,
 * and how times typed as hours of a day become instants.
 */

import type { TimeEntry } from '../service/timeCalls';

export type { TimeEntry };

/** An entry longer than this is worth a second look. */
export const TOO_LONG_MS = 14_400_000;
/** A last activity has to lie this far before the end to be a better end. */
export const IDLE_GAP_MS = 600_000;
const MINUTE = 60_000;

export function entryLabel(entry: Pick<TimeEntry, 'task_title' | 'note'>): string {
  return entry.task_title?.trim() || entry.note?.trim() || 'No task';
}

export function entryLength(entry: Pick<TimeEntry, 'started_at' | 'stopped_at'>, now: number): number {
  const start = Date.parse(entry.started_at);
  const end = entry.stopped_at ? Date.parse(entry.stopped_at) : now;
  return Number.isFinite(start) && Number.isFinite(end) ? Math.max(0, end - start) : 0;
}

const two = (n: number) => String(n).padStart(2, '0');

/** A running timer: hh:mm:ss, hours not limited. */
export function formatClock(ms: number): string {
  const seconds = Math.floor(Math.max(0, ms) / 1000);
  return `${two(Math.floor(seconds / 3600))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`;
}

/** Totals and the stop message: whole minutes, rounded. */
export function formatMinutes(ms: number): string {
  if (!(ms > 0)) return '0m';
  if (ms < MINUTE / 2) return '<1m';
  const minutes = Math.round(ms / MINUTE);
  if (minutes < 60) return `${minutes}m`;
  return `${Math.floor(minutes / 60)}h ${two(minutes % 60)}m`;
}

const dayKey = (d: Date) => `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;

export interface DayGroup {
  key: string;
  label: string;
  entries: TimeEntry[];
  total: number;
}

/** Entries by the local day they started on, keeping the service's order. */
export function groupByDay(entries: TimeEntry[], now: number, formatDate: (d: Date) => string = (d) => d.toLocaleDateString()): DayGroup[] {
  const today = dayKey(new Date(now));
  const groups = new Map<string, DayGroup>();
  for (const entry of entries) {
    const started = new Date(entry.started_at);
    if (Number.isNaN(started.getTime())) continue;
    const key = dayKey(started);
    let group = groups.get(key);
    if (!group) {
      const date = formatDate(started);
      group = { key, label: key === today ? `Today, ${date}` : date, entries: [], total: 0 };
      groups.set(key, group);
    }
    group.entries.push(entry);
    group.total += entryLength(entry, now);
  }
  return [...groups.values()];
}

/** 00:00 local of the Monday of the week that holds `now`. */
export function weekStart(now: number): number {
  const d = new Date(now);
  d.setHours(0, 0, 0, 0);
  d.setDate(d.getDate() - ((d.getDay() + 6) % 7));
  return d.getTime();
}

export interface PersonTotal {
  actorId: string;
  name: string;
  total: number;
}

/** Everyone's time that started this week, largest total first. */
export function weekTotals(entries: TimeEntry[], now: number): PersonTotal[] {
  const since = weekStart(now);
  const totals = new Map<string, PersonTotal>();
  for (const entry of entries) {
    if (!(Date.parse(entry.started_at) >= since)) continue;
    const actorId = entry.actor_id ?? '';
    const person = totals.get(actorId) ?? { actorId, name: entry.actor_name || 'Someone', total: 0 };
    person.total += entryLength(entry, now);
    totals.set(actorId, person);
  }
  return [...totals.values()].sort((a, b) => b.total - a.total);
}

export interface TooLong {
  entry: TimeEntry;
  /** Where it probably ended (the last activity), or null when there is no better guess. */
  suggestedEnd: number | null;
}

/** The first own entry not yet reviewed that ran longer than four hours. */
export function tooLongEntry(entries: TimeEntry[], me: string, lastActive: string | null, now: number): TooLong | null {
  const entry = entries.find((e) => e.actor_id === me && !e.reviewed && entryLength(e, now) > TOO_LONG_MS);
  if (!entry) return null;
  const start = Date.parse(entry.started_at);
  const end = entry.stopped_at ? Date.parse(entry.stopped_at) : now;
  const active = lastActive ? Date.parse(lastActive) : NaN;
  const better = Number.isFinite(active) && active > start && end - active > IDLE_GAP_MS;
  return { entry, suggestedEnd: better ? active : null };
}

export interface SuggestedTask {
  id: string;
  title: string;
}

export interface OpenTask extends SuggestedTask {
  due_at?: string | null;
}

/**
 * Tasks to time with one tap: those of the listed entries once each (not the running one), then
 * the user's open tasks by due date, undated last. `openTasks` are already only the user's open ones.
 */
export function suggestions(entries: TimeEntry[], openTasks: OpenTask[], runningTaskId: string | null): SuggestedTask[] {
  const seen = new Set<string>(runningTaskId ? [runningTaskId] : []);
  const out: SuggestedTask[] = [];
  for (const entry of entries) {
    if (!entry.task_id || seen.has(entry.task_id)) continue;
    seen.add(entry.task_id);
    out.push({ id: entry.task_id, title: entryLabel(entry) });
  }
  const due = (t: OpenTask) => {
    const at = t.due_at ? Date.parse(t.due_at) : NaN;
    return Number.isFinite(at) ? at : Infinity;
  };
  const rest = openTasks.filter((t) => !seen.has(t.id)).sort((a, b) => due(a) - due(b));
  for (const task of rest) {
    seen.add(task.id);
    out.push({ id: task.id, title: task.title });
  }
  return out;
}

/** "HH:MM" as minutes since midnight, or null when it is not a time of day. */
export function parseTimeOfDay(text: string): number | null {
  const match = /^\s*(\d{1,2}):(\d{2})\s*$/.exec(text);
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours < 24 && minutes < 60 ? hours * 60 + minutes : null;
}

export function timeOfDay(at: number): string {
  const d = new Date(at);
  return `${two(d.getHours())}:${two(d.getMinutes())}`;
}

/** A local day ("YYYY-MM-DD") and a minute of it as an instant. */
function instantOn(day: string, minutes: number): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (!match) return null;
  const d = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]), Math.floor(minutes / 60), minutes % 60);
  return Number.isNaN(d.getTime()) ? null : d.getTime();
}

export type Span = { ok: true; start: number; end: number } | { ok: false; message: string };

/**
 * A start and an end typed as times of one local day; an end not after the start is on the
 * next day. Works across a daylight-saving change because the next day is a calendar day.
 */
export function spanOnDay(day: string, startText: string, endText: string): Span {
  const from = parseTimeOfDay(startText);
  const to = parseTimeOfDay(endText);
  if (from === null || to === null) return { ok: false, message: 'Enter times as hours and minutes, like 09:30.' };
  const start = instantOn(day, from);
  let end = instantOn(day, to);
  if (start === null || end === null) return { ok: false, message: 'Choose a day.' };
  if (to <= from) {
    const next = new Date(end);
    next.setDate(next.getDate() + 1);
    end = next.getTime();
  }
  return { ok: true, start, end };
}

/** Only a start (a running entry keeps running). */
export function startOnDay(day: string, startText: string): number | null {
  const from = parseTimeOfDay(startText);
  return from === null ? null : instantOn(day, from);
}

export const localDay = (at: number) => dayKey(new Date(at));
