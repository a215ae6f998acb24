/**
 * How schedules and automation rules read to a person, and the schedule a task turns into. Pure
 * functions of their inputs (names come from the workspace's task list), so every sentence the
 * screens show can be checked without rendering.
 */
import type { Every, Rule, RuleAction, RuleTrigger, ScheduleFields } from '../../service/automationCalls';
import type { Task } from '../../stores/taskStore/taskTypes';

export const WEEKDAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'] as const;

/** The task's own repeat kinds: a new one comes once this one is done. */
export const REPEAT_KINDS: Record<string, string> = {
  daily: 'Daily, once done',
  weekdays: 'Each weekday, once done',
  weekly: 'Weekly, once done',
  fortnightly: 'Every two weeks, once done',
  monthly: 'Monthly, once done',
};
export const repeatKindName = (repeat: string | null | undefined): string => (repeat ? (REPEAT_KINDS[repeat] ?? repeat) : "Doesn't repeat");

export interface ScheduleTimes {
  every: Every;
  weekday?: number | null;
  day_of_month?: number | null;
  hour_utc: number;
}

const weekdayName = (n: number | null | undefined) => WEEKDAYS[n ?? 0] ?? WEEKDAYS[0];

/** "Every day at 08:00 UTC", "Every Monday at …", "On day 3 of every month at …". */
export function scheduleWording(schedule: ScheduleTimes): string {
  const at = `at ${String(schedule.hour_utc).padStart(2, '0')}:00 UTC`;
  if (schedule.every === 'week') return `Every ${weekdayName(schedule.weekday)} ${at}`;
  if (schedule.every === 'month') return `On day ${schedule.day_of_month ?? 1} of every month ${at}`;
  return `Every day ${at}`;
}

/** The "<when>" of the message after a task becomes a schedule. */
export function scheduleWhen(schedule: Pick<ScheduleTimes, 'every' | 'weekday' | 'day_of_month'>): string {
  if (schedule.every === 'week') return `every ${weekdayName(schedule.weekday)}`;
  if (schedule.every === 'month') return `on day ${schedule.day_of_month ?? 1} of every month`;
  return 'every day';
}

/**
 * The schedule made from a task: timed from its due date (else today, local time), at 08:00
 * local on the day it is made, so the new tasks arrive at the start of the maker's day.
 */
export function scheduleFromTask(
  task: Pick<Task, 'title' | 'notes' | 'priority' | 'assignee_id' | 'due_at' | 'sub_project_id'>,
  every: Every,
  now: Date,
): ScheduleFields & Required<Pick<ScheduleFields, 'weekday' | 'day_of_month' | 'hour_utc'>> {
  const due = task.due_at ? new Date(task.due_at) : null;
  const reference = due && !Number.isNaN(due.getTime()) ? due : now;
  const eight = new Date(now.getFullYear(), now.getMonth(), now.getDate(), 8, 0, 0, 0);
  return {
    title: task.title,
    ...(task.notes ? { notes: task.notes } : {}),
    priority: task.priority ?? null,
    assignee_id: task.assignee_id ?? null,
    every,
    weekday: every === 'week' ? (reference.getDay() + 6) % 7 : null,
    day_of_month: every === 'month' ? Math.min(reference.getDate(), 28) : null,
    hour_utc: eight.getUTCHours(),
    sub_project_id: task.sub_project_id ?? null,
  };
}

export function scheduledMessage(schedule: Pick<ScheduleFields, 'title' | 'every' | 'weekday' | 'day_of_month'>): string {
  const title = [...schedule.title].slice(0, 40).join('');
  return `A new "${title}" will be made ${scheduleWhen(schedule)}, done or not. Change or stop it in Task settings, Repeating.`;
}

/** The names a rule refers to, from the workspace's task list. */
export interface RuleNames {
  stages: { id: string; name?: string }[];
  labels: { id: string; name: string }[];
  people: { user_id: string; name: string }[];
}

const stageName = (names: RuleNames, id: string | undefined) => names.stages.find((s) => s.id === id)?.name || 'a stage';
const labelName = (names: RuleNames, id: string | undefined) => names.labels.find((l) => l.id === id)?.name || 'a label';
function personName(names: RuleNames, id: string | null | undefined): string {
  if (!id) return 'nobody';
  return names.people.find((p) => p.user_id === id)?.name || 'someone';
}

function triggerWording(when: RuleTrigger | undefined, names: RuleNames): string {
  switch (when?.kind) {
    case 'created':
      return 'When a task is made';
    case 'done':
      return 'When a task is done';
    case 'moved_to':
      return `When a task moves to ${stageName(names, when.stage_id)}`;
    case 'assigned_to':
      return `When a task is given to ${personName(names, when.user_id)}`;
    case 'label_added':
      return `When a task gets the label ${labelName(names, when.label_id)}`;
    default:
      return 'When something happens';
  }
}

function actionWording(action: RuleAction, names: RuleNames): string {
  switch (action.kind) {
    case 'assign':
      return action.user_id ? `give it to ${personName(names, action.user_id)}` : 'take it off whoever has it';
    case 'due_in_days': {
      const days = action.days ?? 0;
      return days === 0 ? 'make it due today' : `make it due in ${days} ${days === 1 ? 'day' : 'days'}`;
    }
    case 'priority':
      return `set the priority to ${action.value ?? ''}`.trimEnd();
    case 'add_label':
      return `add the label ${labelName(names, action.label_id)}`;
    case 'move_to':
      return `move it to ${stageName(names, action.stage_id)}`;
    case 'comment':
      return `comment "${action.text ?? ''}"`;
    case 'notify':
      return `tell ${personName(names, action.user_id)}`;
    default:
      return 'do something';
  }
}

/** "<trigger>: <action>, then <action>." */
export function ruleWording(rule: Rule, names: RuleNames): string {
  const actions = Array.isArray(rule.then) ? rule.then : [];
  return `${triggerWording(rule.when, names)}: ${actions.map((a) => actionWording(a, names)).join(', then ')}.`;
}
