/**
 * The rules every task view shares: the filters and order read from the page address, which
 * tasks are shown and in what order, where a dropped card lands, and how lists change when a
 * task arrives or leaves. Pure functions of their inputs.
 */
import { visibleInScope, type Task, type TaskList, type TaskStage } from '../stores/taskStore/taskTypes';

export type TaskOrder = 'due' | 'priority' | 'updated' | 'created' | 'title' | 'title-desc';

export interface TaskFilters {
  q: string;
  who: string | null;
  label: string | null;
  pri: 'high' | 'normal' | 'low' | null;
  when: 'late' | 'week' | 'none' | null;
  order: TaskOrder | null;
}

const PRIS = new Set(['high', 'normal', 'low']);
const WHENS = new Set(['late', 'week', 'none']);
const ORDERS = new Set(['due', 'priority', 'updated', 'created', 'title', 'title-desc']);
const DAY_MS = 86_400_000;

export function filtersOf(search: URLSearchParams): TaskFilters {
  const pick = <T extends string>(name: string, allowed: Set<string>) => {
    const value = search.get(name);
    return value !== null && allowed.has(value) ? (value as T) : null;
  };
  return {
    q: search.get('q') ?? '',
    who: search.get('who') || null,
    label: search.get('label') || null,
    pri: pick('pri', PRIS),
    when: pick('when', WHENS),
    order: pick('order', ORDERS),
  };
}

export const filterActive = (f: TaskFilters): boolean => f.q.trim() !== '' || !!(f.who || f.label || f.pri || f.when);

export const doneStageIds = (stages: readonly TaskStage[] | undefined): Set<string> =>
  new Set((stages ?? []).filter((s) => s.is_done).map((s) => s.id));

const timeOf = (iso: string | null | undefined): number | null => {
  if (!iso) return null;
  const t = Date.parse(iso);
  return Number.isNaN(t) ? null : t;
};

export interface MatchContext {
  me: string;
  now: number;
  done: Set<string>;
}

export function matchesFilters(task: Task, f: TaskFilters, ctx: MatchContext): boolean {
  const q = f.q.trim().toLowerCase();
  if (q !== '') {
    const number = /^#?(\d+)$/.exec(q);
    if (number) {
      if (task.number !== Number(number[1])) return false;
    } else if (![task.ticket_key, task.title, task.notes].some((text) => typeof text === 'string' && text.toLowerCase().includes(q))) {
      return false;
    }
  }
  if (f.who === 'me' && task.assignee_id !== ctx.me) return false;
  if (f.who === 'nobody' && task.assignee_id) return false;
  if (f.who && f.who !== 'me' && f.who !== 'nobody' && task.assignee_id !== f.who) return false;
  if (f.label && !(task.labels ?? []).includes(f.label)) return false;
  if (f.pri && task.priority !== f.pri) return false;
  const due = timeOf(task.due_at);
  if (f.when === 'none' && due !== null) return false;
  if (f.when === 'late' && (due === null || due >= ctx.now || ctx.done.has(task.stage_id ?? ''))) return false;
  if (f.when === 'week' && (due === null || due < ctx.now - DAY_MS || due > ctx.now + 7 * DAY_MS)) return false;
  return true;
}

const PRIORITY_RANK: Record<string, number> = { urgent: 0, high: 1, normal: 2, low: 3 };
const titleCollator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

/** Missing values last whatever the direction. */
function byMissingLast(a: number | null, b: number | null, descending: boolean): number {
  if (a === null || b === null) return a === null ? (b === null ? 0 : 1) : -1;
  return descending ? b - a : a - b;
}

function orderCompare(order: TaskOrder | null, a: Task, b: Task): number {
  switch (order) {
    case 'due':
      return byMissingLast(timeOf(a.due_at), timeOf(b.due_at), false);
    case 'created':
      return byMissingLast(timeOf(a.created_at), timeOf(b.created_at), true);
    case 'updated':
      return byMissingLast(timeOf(a.updated_at), timeOf(b.updated_at), true);
    case 'title':
      return titleCollator.compare(a.title ?? '', b.title ?? '');
    case 'title-desc':
      return titleCollator.compare(b.title ?? '', a.title ?? '');
    case 'priority':
      return (PRIORITY_RANK[a.priority ?? ''] ?? 4) - (PRIORITY_RANK[b.priority ?? ''] ?? 4);
    default:
      return 0;
  }
}

/** The view's own order (may be none) breaks ties of the chosen one, then number, then id. */
export function compareTasks(order: TaskOrder | null, own: ((a: Task, b: Task) => number) | null = null) {
  return (a: Task, b: Task): number =>
    orderCompare(order, a, b) || (own ? own(a, b) : 0) || (a.number ?? 0) - (b.number ?? 0) || a.id.localeCompare(b.id);
}

export interface ShownTasks {
  /** Top-level tasks shown, in order. */
  top: Task[];
  /** Subtasks by parent id, in order. */
  subtasks: Map<string, Task[]>;
  /** Every task of the scope. */
  everything: Task[];
  /** Top-level tasks of the scope, filter or not. */
  total: number;
}

export function shownTasks(tasks: readonly Task[], scope: string, f: TaskFilters, ctx: MatchContext, own: ((a: Task, b: Task) => number) | null = null): ShownTasks {
  const everything = tasks.filter((t) => visibleInScope(t, scope));
  const compare = compareTasks(f.order, own);
  const subtasks = new Map<string, Task[]>();
  const top: Task[] = [];
  for (const task of everything) {
    if (task.parent_id) subtasks.set(task.parent_id, [...(subtasks.get(task.parent_id) ?? []), task]);
    else top.push(task);
  }
  for (const list of subtasks.values()) list.sort(compare);
  const active = filterActive(f);
  const matches = (t: Task) => matchesFilters(t, f, ctx);
  const shown = active ? top.filter((t) => matches(t) || (subtasks.get(t.id) ?? []).some(matches)) : top;
  return { top: shown.sort(compare), subtasks, everything, total: top.length };
}

/** Where task `taskId` lands in stage `stageId` when dropped before `beforeId` (null: the end). */
export function dropPosition(tasks: readonly Task[], taskId: string, stageId: string, beforeId: string | null): number {
  const others = tasks.filter((t) => t.stage_id === stageId && t.id !== taskId && !t.parent_id).sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
  const at = beforeId === null ? -1 : others.findIndex((t) => t.id === beforeId);
  if (at === 0) return (others[0]?.position ?? 0) - 1;
  if (at > 0) return ((others[at]?.position ?? 0) + (others[at - 1]?.position ?? 0)) / 2;
  return others.length === 0 ? 1 : (others[others.length - 1]?.position ?? 0) + 1;
}

/** The task as it looks at once after the move: its stage, position and completion. */
export function movedTask(task: Task, stage: TaskStage | undefined, position: number, now: Date): Task {
  const completed_at = stage?.is_done ? (task.completed_at ?? now.toISOString()) : null;
  return { ...task, stage_id: stage?.id ?? task.stage_id, position, completed_at };
}

/** The list with `task` inserted or replacing its older copy. */
export function withTask(list: TaskList, task: Task): TaskList {
  const at = list.tasks.findIndex((t) => t.id === task.id);
  const tasks = at < 0 ? [...list.tasks, task] : list.tasks.map((t, i) => (i === at ? task : t));
  return { ...list, tasks };
}

/** The list without the task and its subtasks, and without the id in any `depends_on`. */
export function withoutTask(list: TaskList, id: string): TaskList {
  const gone = new Set([id]);
  // Subtasks of subtasks go too: nothing may point at a parent that is no longer listed.
  for (let grew = true; grew; ) {
    grew = false;
    for (const t of list.tasks) {
      if (t.parent_id && gone.has(t.parent_id) && !gone.has(t.id)) {
        gone.add(t.id);
        grew = true;
      }
    }
  }
  const tasks = list.tasks
    .filter((t) => !gone.has(t.id))
    .map((t) => (t.depends_on?.some((d) => gone.has(d)) ? { ...t, depends_on: t.depends_on.filter((d) => !gone.has(d)) } : t));
  return { ...list, tasks };
}

export type DueBucket = 'none' | 'overdue' | 'today' | 'week' | 'later';

const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());

export function dueBucket(dueAt: string | null | undefined, now: Date): DueBucket {
  const due = timeOf(dueAt);
  if (due === null) return 'none';
  const today = startOfDay(now);
  const tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
  if (due < today.getTime()) return 'overdue';
  if (due < tomorrow.getTime()) return 'today';
  // Weeks start on Monday: the coming Sunday ends this one (on a Sunday, only today counts).
  const daysToMonday = (8 - today.getDay()) % 7 || 7;
  const nextMonday = new Date(today.getFullYear(), today.getMonth(), today.getDate() + (today.getDay() === 0 ? 1 : daysToMonday));
  return due < nextMonday.getTime() ? 'week' : 'later';
}

export const isLate = (task: Task, now: number, done: Set<string>): boolean => {
  const due = timeOf(task.due_at);
  return due !== null && due < now && !done.has(task.stage_id ?? '');
};

/** Minutes from "2h 30m", "1.5 hours", "90", "45 min"; null for 0 or anything else. */
export function parseDuration(text: string): number | null {
  const value = text.trim().toLowerCase();
  const bare = /^(\d+)$/.exec(value);
  const match = bare ? null : /^(?:(\d+(?:[.,]\d+)?)\s*(?:h|hr|hrs|hour|hours))?\s*(?:(\d+)\s*(?:m|min|minute|minutes))?$/.exec(value);
  if (!bare && (!match || (!match[1] && !match[2]))) return null;
  const minutes = bare ? Number(bare[1]) : Math.round(Number((match?.[1] ?? '0').replace(',', '.')) * 60 + Number(match?.[2] ?? 0));
  return minutes > 0 ? minutes : null;
}

export function formatDuration(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  if (h === 0) return `${m}m`;
  return m === 0 ? `${h}h` : `${h}h ${m}m`;
}

export const taskLabel = (task: Task): string => task.ticket_key || `#${task.number}`;
