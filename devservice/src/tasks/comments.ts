/**
 * Comments on a task, by people or (with no author) by the workspace's automations. Each new
 * comment is announced as `task.comment` to those who can see the task.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import type { Delivery } from '../realtime/bus.js';
import { areaAudience } from './audience.js';
import type { TaskRow } from './records.js';

export interface CommentRecord {
  id: string;
  task_id: string;
  author_id: string | null;
  author_name: string | null;
  body: string;
  created_at: string;
}

const SELECT = `SELECT c.id, c.task_id, c.author_id, u.name AS author_name, c.body, c.created_at
  FROM task_comments c LEFT JOIN users u ON u.id = c.author_id`;

export function commentsOf(db: Db, taskId: string): CommentRecord[] {
  return db.prepare(`${SELECT} WHERE c.task_id = ? ORDER BY c.created_at, c.id`).all(taskId) as CommentRecord[];
}

/** Adds a comment (author null: an automation's) and answers it with its announcement. */
export function addComment(db: Db, task: TaskRow, authorId: string | null, body: string): { comment: CommentRecord; delivery: Delivery } {
  const id = randomUUID();
  db.prepare('INSERT INTO task_comments (id, task_id, author_id, body, created_at) VALUES (?, ?, ?, ?, ?)').run(id, task.id, authorId, body, nowIso());
  const comment = db.prepare(`${SELECT} WHERE c.id = ?`).get(id) as CommentRecord;
  return {
    comment,
    delivery: { to: areaAudience(db, task.project_id, task.space_id), event: { type: 'task.comment', project_id: task.project_id, task_id: task.id, comment } },
  };
}
