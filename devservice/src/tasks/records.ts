/**
 * Task rows as stored and as the client receives them, and a workspace's stages and labels.
 * A workspace that has no stages yet gets the three every team starts with the first time its
 * tasks are touched, so workspaces made anywhere work here without a step of their own.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';

export const PRIORITIES = ['urgent', 'high', 'normal', 'low'] as const;
export const REPEATS = ['daily', 'weekdays', 'weekly', 'fortnightly', 'monthly'] as const;
export const LABEL_COLOURS = ['marmalade', 'mint', 'jam', 'blueberry', 'grey'] as const;

export type Priority = (typeof PRIORITIES)[number];
export type Repeat = (typeof REPEATS)[number];

export interface TaskRow {
  id: string;
  project_id: string;
  space_id: string | null;
  number: number;
  title: string;
  notes: string;
  stage_id: string;
  position: number;
  parent_id: string | null;
  assignee_id: string | null;
  priority: Priority | null;
  labels: string;
  due_at: string | null;
  start_at: string | null;
  estimate_minutes: number | null;
  repeat: Repeat | null;
  completed_at: string | null;
  depends_on: string;
  ticket_key: string | null;
  subsystem: string | null;
  created_by: string;
  created_at: string;
  updated_at: string;
  archived_at: string | null;
}

export interface StageRow {
  id: string;
  project_id: string;
  name: string;
  position: number;
  is_done: number;
}

export interface LabelRow {
  id: string;
  name: string;
  colour: string;
}

export interface TaskRecord {
  id: string;
  project_id: string;
  number: number;
  ticket_key: string | null;
  title: string;
  notes: string;
  stage_id: string;
  position: number;
  assignee_id: string | null;
  priority: Priority | null;
  labels: string[];
  due_at: string | null;
  start_at: string | null;
  estimate_minutes: number | null;
  repeat: Repeat | null;
  completed_at: string | null;
  created_at: string;
  updated_at: string;
  created_by: string;
  parent_id: string | null;
  sub_project_id: string | null;
  depends_on: string[];
  archived_at: string | null;
  subsystem: string | null;
}

const idList = (text: string): string[] => {
  const parsed: unknown = JSON.parse(text);
  return Array.isArray(parsed) ? parsed.filter((v): v is string => typeof v === 'string') : [];
};

export function taskRecord(row: TaskRow): TaskRecord {
  return {
    id: row.id,
    project_id: row.project_id,
    number: row.number,
    ticket_key: row.ticket_key,
    title: row.title,
    notes: row.notes,
    stage_id: row.stage_id,
    position: row.position,
    assignee_id: row.assignee_id,
    priority: row.priority,
    labels: idList(row.labels),
    due_at: row.due_at,
    start_at: row.start_at,
    estimate_minutes: row.estimate_minutes,
    repeat: row.repeat,
    completed_at: row.completed_at,
    created_at: row.created_at,
    updated_at: row.updated_at,
    created_by: row.created_by,
    parent_id: row.parent_id,
    sub_project_id: row.space_id,
    depends_on: idList(row.depends_on),
    archived_at: row.archived_at,
    subsystem: row.subsystem,
  };
}

export const taskRowById = (db: Db, id: string): TaskRow | undefined =>
  db.prepare('SELECT * FROM tasks WHERE id = ?').get(id) as TaskRow | undefined;

export function mustTaskRow(db: Db, id: string): TaskRow {
  const row = taskRowById(db, id);
  if (!row) throw new Error(`Task ${id} vanished inside its own transaction.`);
  return row;
}

/** The task and every task below it (subtasks, their subtasks, ...), the task first. */
export function taskWithDescendants(db: Db, id: string): TaskRow[] {
  return db
    .prepare(
      `WITH RECURSIVE tree(id, depth) AS (SELECT ?, 0 UNION ALL SELECT t.id, tree.depth + 1 FROM tasks t JOIN tree ON t.parent_id = tree.id)
       SELECT tasks.* FROM tasks JOIN tree ON tree.id = tasks.id ORDER BY tree.depth, tasks.number`,
    )
    .all(id) as TaskRow[];
}

const DEFAULT_STAGES = [
  { name: 'To do', is_done: 0 },
  { name: 'Doing', is_done: 0 },
  { name: 'Done', is_done: 1 },
];

/** The workspace's stages in board order, made first when it has none. */
export function stagesOf(db: Db, projectId: string): StageRow[] {
  const read = () => db.prepare('SELECT * FROM task_stages WHERE project_id = ? ORDER BY position, name').all(projectId) as StageRow[];
  const stages = read();
  if (stages.length > 0) return stages;
  const insert = db.prepare('INSERT INTO task_stages (id, project_id, name, position, is_done, created_at) VALUES (?, ?, ?, ?, ?, ?)');
  const now = nowIso();
  DEFAULT_STAGES.forEach((s, position) => insert.run(randomUUID(), projectId, s.name, position, s.is_done, now));
  return read();
}

export const stageRecord = (s: StageRow) => ({ id: s.id, name: s.name, position: s.position, is_done: s.is_done === 1 });

export const labelsOf = (db: Db, projectId: string): LabelRow[] =>
  db.prepare('SELECT id, name, colour FROM task_labels WHERE project_id = ? ORDER BY name COLLATE NOCASE').all(projectId) as LabelRow[];
