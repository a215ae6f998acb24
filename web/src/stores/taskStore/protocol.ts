/** The task store worker's requests, replies and notices, shared by the worker and the page-side client. */
export type TaskStoreOp = 'fetch' | 'read' | 'write' | 'change' | 'clear';

export type FetchStatus = 'ok' | 'retry' | 'denied';

export interface TaskStoreRequest {
  id: number;
  op: TaskStoreOp;
  account: string;
  /** Workspace id. */
  project?: string;
  scope?: string;
  base?: string;
  token?: string | null;
  /** Workspace short id, for the service path. */
  projectKey?: string;
  data?: unknown;
  task?: unknown;
  taskId?: string;
  reason?: string;
}

export interface TaskStoreReply {
  id: number;
  /** Null on failure. */
  value: unknown;
}

export interface TasksChangedNotice {
  changed: true;
  account: string;
  project: string;
  /** Absent after a realtime change, which may touch every scope. */
  scope?: string;
}

export interface TasksClearedNotice {
  cleared: true;
  account: string;
  project?: string;
  scope?: string;
  reason: string;
}

export type TaskStoreNotice = TasksChangedNotice | TasksClearedNotice;

/** Why the worker cleared a workspace itself: the service refused its task list. */
export const DENIED_REASON = 'denied';
