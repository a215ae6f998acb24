/**
 * The seed's tasks: a board with work in every stage, people, priorities, labels, dates (one
 * late, one due today), subtasks and a task waiting for two others, so a fresh dev stack shows a
 * living board, with a weekly repeating task and an automation. Fixed ids come from the seed, and
 * rows already there are left as they are.
 */
import type { Db } from '../db/database.js';
import type { Rule } from './automations/reader.js';
import { stagesOf } from './records.js';

export interface LabelSeed {
  name: string;
  colour: string;
}

export interface TaskSeed {
  key: string;
  title: string;
  by: string;
  space: string | null;
  stage: 'todo' | 'doing' | 'done';
  daysAgo: number;
  assignee?: string;
  priority?: 'urgent' | 'high' | 'normal' | 'low';
  labels?: string[];
  /** Due at 17:00 UTC this many days from the seed's day (negative: already late). */
  dueInDays?: number;
  estimateMinutes?: number;
  /** Keys of the parent task and of the tasks this one waits for, listed before it. */
  parent?: string;
  dependsOn?: string[];
}

export interface TaskSeedContext {
  projectId: string;
  /** The seed's fixed id for a task key or label name within this workspace. */
  taskId(key: string): string;
  labelId(name: string): string;
  spaceOf(key: string | null): string | null;
  userOf(personKey: string): string;
}

const daysFromNow = (days: number): string => new Date(Date.now() + days * 86_400_000).toISOString();

function dueAt(days: number): string {
  const day = new Date(Date.now() + days * 86_400_000);
  return new Date(Date.UTC(day.getUTCFullYear(), day.getUTCMonth(), day.getUTCDate(), 17)).toISOString();
}

export function seedTasks(db: Db, seed: TaskSeedContext, labels: readonly LabelSeed[], tasks: readonly TaskSeed[]): void {
  const stages = stagesOf(db, seed.projectId);
  const open = stages.filter((s) => s.is_done === 0);
  const stageFor = { todo: open[0]!, doing: open[1] ?? open[0]!, done: stages.find((s) => s.is_done === 1)! };

  const addLabel = db.prepare('INSERT OR IGNORE INTO task_labels (id, project_id, name, colour, created_at) VALUES (?, ?, ?, ?, ?)');
  for (const label of labels) addLabel.run(seed.labelId(label.name), seed.projectId, label.name, label.colour, daysFromNow(-30));
  const labelIds = new Map(
    (db.prepare('SELECT id, name FROM task_labels WHERE project_id = ?').all(seed.projectId) as { id: string; name: string }[]).map((l) => [l.name, l.id]),
  );

  const insert = db.prepare(
    `INSERT OR IGNORE INTO tasks (id, project_id, space_id, number, title, stage_id, position, parent_id, assignee_id, priority, labels,
       due_at, estimate_minutes, completed_at, depends_on, created_by, created_at, updated_at)
     VALUES (@id, @project, @space, @number, @title, @stage, @number, @parent, @assignee, @priority, @labels,
       @due, @estimate, @completed, @depends, @by, @created, @created)`,
  );
  tasks.forEach((t, index) => {
    const stage = stageFor[t.stage];
    const created = daysFromNow(-t.daysAgo);
    insert.run({
      id: seed.taskId(t.key),
      project: seed.projectId,
      space: seed.spaceOf(t.space),
      number: index + 1,
      title: t.title,
      stage: stage.id,
      parent: t.parent ? seed.taskId(t.parent) : null,
      assignee: t.assignee ? seed.userOf(t.assignee) : null,
      priority: t.priority ?? null,
      labels: JSON.stringify((t.labels ?? []).flatMap((name) => labelIds.get(name) ?? [])),
      due: t.dueInDays === undefined ? null : dueAt(t.dueInDays),
      estimate: t.estimateMinutes ?? null,
      completed: stage.is_done ? created : null,
      depends: JSON.stringify((t.dependsOn ?? []).map(seed.taskId)),
      by: seed.userOf(t.by),
      created,
    });
  });
}

export interface ScheduleSeed {
  key: string;
  title: string;
  by: string;
  assignee?: string;
  every: 'day' | 'week' | 'month';
  weekday?: number;
  dayOfMonth?: number;
  hourUtc: number;
}

export interface AutomationSeed {
  key: string;
  by: string;
  text: string;
  rule: Rule;
}

/** The seed's repeating tasks and automations, each starting from the seed's day. */
export function seedTaskRules(db: Db, seed: TaskSeedContext & { idOf(kind: string, key: string): string }, schedules: readonly ScheduleSeed[], automations: readonly AutomationSeed[]): void {
  const today = new Date().toISOString().slice(0, 10);
  const schedule = db.prepare(
    `INSERT OR IGNORE INTO task_schedules (id, project_id, title, assignee_id, every, weekday, day_of_month, hour_utc, last_made_on, created_by, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  for (const s of schedules) {
    schedule.run(seed.idOf('schedule', s.key), seed.projectId, s.title, s.assignee ? seed.userOf(s.assignee) : null, s.every,
      s.every === 'week' ? (s.weekday ?? 0) : null, s.every === 'month' ? (s.dayOfMonth ?? 1) : null, s.hourUtc, today, seed.userOf(s.by), daysFromNow(-20));
  }
  const automation = db.prepare('INSERT OR IGNORE INTO task_automations (id, project_id, text, rule, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)');
  for (const a of automations) {
    automation.run(seed.idOf('automation', a.key), seed.projectId, a.text, JSON.stringify(a.rule), seed.userOf(a.by), daysFromNow(-20));
  }
}
