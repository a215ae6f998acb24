/**
 * The task records as the service sends them. The store keeps whatever the service sends; these
 * are the fields the application reads.
 */
export type TaskPriority = 'urgent' | 'high' | 'normal' | 'low';

export interface Task {
  id: string;
  number: number;
  ticket_key?: string | null;
  title: string;
  notes?: string | null;
  stage_id?: string | null;
  position?: number;
  assignee_id?: string | null;
  priority?: TaskPriority | null;
  labels?: string[];
  due_at?: string | null;
  start_at?: string | null;
  estimate_minutes?: number | null;
  repeat?: string | null;
  completed_at?: string | null;
  created_at?: string | null;
  updated_at?: string | null;
  parent_id?: string | null;
  sub_project_id?: string | null;
  depends_on?: string[];
  archived_at?: string | null;
  subsystem?: string | null;
  [field: string]: unknown;
}

export interface TaskStage {
  id: string;
  name?: string;
  is_done?: boolean;
  position?: number;
  [field: string]: unknown;
}

export interface TaskPerson {
  user_id: string;
  name: string;
  [field: string]: unknown;
}

/** A task list answer: `tasks` and the rest of the list's data, kept as given. */
export interface TaskList {
  tasks: Task[];
  stages?: TaskStage[];
  people?: TaskPerson[];
  sub_projects?: { id: string; name?: string }[];
  labels?: { name: string; colour?: string; color?: string }[];
  [field: string]: unknown;
}

/** `all`, `main` (tasks outside any Space) or a Space id. */
export type TaskScope = string;

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);

export const isTaskLike = (value: unknown): value is Task => isRecord(value) && typeof value.id === 'string' && value.id !== '';

/** Whether a task is shown in a scope: not archived, and in that scope. */
export function visibleInScope(task: Task, scope: TaskScope): boolean {
  if (task.archived_at) return false;
  if (scope === 'all') return true;
  const space = task.sub_project_id ?? null;
  return scope === 'main' ? space === null : space === scope;
}
