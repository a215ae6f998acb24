/**
 * The workspace records of `GET /projects` and `GET /projects/<ref>`: what the member may see,
 * how many messages they have not read, and how many things others added since the member last
 * looked at each area (`new_*`).
 */
import type { Db } from '../db/database.js';
import { membershipIn, type Membership, type ProjectRow } from './access.js';
import { workspaceRefOf } from './refs.js';

export interface WorkspaceSummary {
  id: string;
  short_id: string;
  ref: string;
  name: string;
  role: Membership['role'];
  main_access: boolean;
  sub_projects: { id: string; name: string }[];
  unread_count: number;
  new_meetings: number;
  new_board: number;
  new_tasks: number;
  new_time: number;
  new_files: number;
  created_at: string;
  deleted_at: string | null;
}

// Rows of a table with a `space_id` column that the member may see: everything with the main
// area, otherwise only rows in one of their Spaces.
const VISIBLE = (alias: string) =>
  `(@main = 1 OR ${alias}.space_id IN (SELECT space_id FROM space_members WHERE user_id = @user))`;

const SEEN = (area: string) =>
  `COALESCE((SELECT seen_at FROM area_visits WHERE project_id = @project AND user_id = @user AND area = '${area}'), @joined)`;

function counts(db: Db, m: Membership, userId: string) {
  const params = { project: m.project.id, user: userId, main: m.mainAccess ? 1 : 0, joined: m.joinedAt };
  const one = (sql: string) => (db.prepare(sql).get(params) as { n: number }).n;
  return {
    unread_count: one(
      `SELECT COUNT(*) AS n FROM messages msg
       JOIN conversations c ON c.id = msg.conversation_id
       JOIN conversation_members cm ON cm.conversation_id = c.id AND cm.user_id = @user
       WHERE c.project_id = @project AND ${VISIBLE('c')} AND msg.seq > cm.last_read_seq
         AND msg.sender_id <> @user AND msg.deleted_at IS NULL`,
    ),
    new_tasks: one(
      `SELECT COUNT(*) AS n FROM tasks t WHERE t.project_id = @project AND ${VISIBLE('t')}
         AND t.created_by <> @user AND t.archived_at IS NULL AND t.created_at > ${SEEN('tasks')}`,
    ),
    new_board: one(
      `SELECT COUNT(*) AS n FROM boards b WHERE b.project_id = @project AND ${VISIBLE('b')}
         AND b.created_by <> @user AND b.created_at > ${SEEN('board')}`,
    ),
    new_files: one(
      `SELECT COUNT(*) AS n FROM attachments a WHERE a.project_id = @project AND a.context = 'project' AND ${VISIBLE('a')}
         AND a.owner_id <> @user AND a.finished_at IS NOT NULL AND a.finished_at > ${SEEN('files')}`,
    ),
    // Time kept by others on tasks the member can see (time on no task belongs to the main area).
    new_time: one(
      `SELECT COUNT(*) AS n FROM time_entries e LEFT JOIN tasks t ON t.id = e.task_id
       WHERE e.project_id = @project AND e.user_id <> @user AND e.created_at > ${SEEN('time')}
         AND (@main = 1 OR t.space_id IN (SELECT space_id FROM space_members WHERE user_id = @user))`,
    ),
    // Meetings are not counted by this devservice yet, so nothing of theirs is new.
    new_meetings: 0,
  };
}

export function summaryOf(db: Db, membership: Membership, userId: string): WorkspaceSummary {
  const p = membership.project;
  return {
    id: p.id,
    short_id: p.short_id,
    ref: workspaceRefOf(p.short_id, p.name),
    name: p.name,
    role: membership.role,
    main_access: membership.mainAccess,
    sub_projects: membership.spaces,
    ...counts(db, membership, userId),
    created_at: p.created_at,
    deleted_at: p.deleted_at,
  };
}

/** The member's workspaces, live ones or (with `deleted`) the deleted ones they may restore. */
export function listSummaries(db: Db, userId: string, deleted: boolean): WorkspaceSummary[] {
  const projects = db
    .prepare(
      `SELECT p.* FROM projects p JOIN project_members m ON m.project_id = p.id AND m.user_id = ?
       WHERE ${deleted ? "p.deleted_at IS NOT NULL AND m.role IN ('owner', 'admin')" : 'p.deleted_at IS NULL'}
       ORDER BY p.name COLLATE NOCASE, p.short_id`,
    )
    .all(userId) as ProjectRow[];
  return projects.flatMap((project) => {
    const membership = membershipIn(db, project, userId);
    return membership ? [summaryOf(db, membership, userId)] : [];
  });
}
