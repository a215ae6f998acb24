/**
 * The page's task store: the page-side client of the task store worker. Worker notices become the
 * window events `moxlin:tasks-stored` and `moxlin:tasks-cleared`. Any worker failure or time-out
 * gives null; a read that began before the account was cleared gives null too, so a cleared
 * account's tasks never come back from a late answer.
 */
import { keyText } from '../idb';
import { WorkerConnection, type WorkerFactory } from '../workerConnection';
import { ServiceError } from '../../service/serviceError';
import type { TaskStoreNotice, TaskStoreOp } from './protocol';
import { isRecord, type Task, type TaskList } from './taskTypes';

export const TASK_REQUEST_TIMEOUT_MS = 45_000;
export const TASKS_STORED_EVENT = 'moxlin:tasks-stored';
export const TASKS_CLEARED_EVENT = 'moxlin:tasks-cleared';

export const TASKS_GONE = 'These tasks are no longer available.';
export const TASK_SYNC_WAITING = 'Task sync is waiting to retry.';
export const SIGN_IN_AGAIN = 'Sign in again.';

export interface TasksStoredDetail {
  account: string;
  project: string;
  scope?: string;
}

export interface TasksClearedDetail {
  account: string;
  project?: string;
  scope?: string;
  reason: string;
}

export interface TaskSyncTarget {
  account: string;
  /** Workspace id. */
  project: string;
  scope: string;
  /** Workspace short id. */
  projectKey: string;
}

export interface TaskAccess {
  /** The API origin. */
  base: string;
  token: string | null | undefined;
}

export interface TaskStore {
  /** Fetches and stores a scope: true when stored, false when it should be tried again later. */
  sync(target: TaskSyncTarget, access: TaskAccess): Promise<boolean>;
  /** Sync, then read; null when the store could not answer. */
  refresh(target: TaskSyncTarget, access: TaskAccess): Promise<TaskList | null>;
  read(account: string, project: string, scope: string): Promise<TaskList | null>;
  write(account: string, project: string, scope: string, data: TaskList): Promise<boolean>;
  change(account: string, project: string, change: { task: Task } | { taskId: string }): Promise<void>;
  clear(account: string, reason: string, project?: string, scope?: string): Promise<void>;
}

/** The bundled task store worker, or null where the page cannot run workers. */
export const startTaskStoreWorker: WorkerFactory = () =>
  typeof Worker === 'undefined' ? null : new Worker(new URL('./taskStore.worker.ts', import.meta.url), { type: 'module' });

export interface TaskStoreOptions {
  createWorker?: WorkerFactory;
  /** Where the window events go. */
  events?: EventTarget;
}

export function createTaskStore(options: TaskStoreOptions = {}): TaskStore {
  const events = options.events ?? globalThis;
  const clears = new Map<string, number>();
  const clearCount = (account: string) => clears.get(account) ?? 0;
  const raiseClears = (account: string) => clears.set(account, clearCount(account) + 1);
  const inFlight = new Map<string, Promise<boolean>>();

  const announce = (type: string, detail: TasksStoredDetail | TasksClearedDetail) => events.dispatchEvent(new CustomEvent(type, { detail }));

  function onNotice(message: Record<string, unknown>): void {
    const notice = message as unknown as TaskStoreNotice;
    if (typeof notice.account !== 'string') return;
    if ('changed' in notice && notice.changed === true) {
      announce(TASKS_STORED_EVENT, { account: notice.account, project: notice.project, ...(notice.scope ? { scope: notice.scope } : {}) });
    } else if ('cleared' in notice && notice.cleared === true) {
      raiseClears(notice.account);
      const { cleared: _cleared, ...detail } = notice;
      announce(TASKS_CLEARED_EVENT, detail);
    }
  }

  const connection = new WorkerConnection(options.createWorker ?? startTaskStoreWorker, 'id', onNotice);

  async function ask(op: TaskStoreOp, fields: Record<string, unknown>): Promise<unknown> {
    const outcome = await connection.send({ op, ...fields }, TASK_REQUEST_TIMEOUT_MS);
    return outcome.ok ? (outcome.reply.value ?? null) : null;
  }

  async function fetchOnce(target: TaskSyncTarget, access: TaskAccess): Promise<boolean> {
    if (!access.token) throw new ServiceError(401, 'signed_out', SIGN_IN_AGAIN);
    const value = await ask('fetch', { ...target, base: access.base, token: access.token });
    if (value === 'ok') return true;
    if (value === 'retry') return false;
    if (value === 'denied') throw new ServiceError(403, 'forbidden', TASKS_GONE);
    throw new Error(TASK_SYNC_WAITING);
  }

  const store: TaskStore = {
    sync(target, access) {
      // One identical request at a time; a clear in between makes the next one a new request.
      const key = keyText(target.account, target.project, target.scope, target.projectKey, clearCount(target.account));
      const running = inFlight.get(key);
      if (running) return running;
      const started = fetchOnce(target, access).finally(() => inFlight.delete(key));
      inFlight.set(key, started);
      return started;
    },
    async refresh(target, access) {
      await store.sync(target, access);
      return store.read(target.account, target.project, target.scope);
    },
    async read(account, project, scope) {
      const before = clearCount(account);
      const value = await ask('read', { account, project, scope });
      if (clearCount(account) !== before || !isRecord(value) || !Array.isArray(value.tasks)) return null;
      return value as TaskList;
    },
    async write(account, project, scope, data) {
      return (await ask('write', { account, project, scope, data })) === true;
    },
    async change(account, project, change) {
      await ask('change', { account, project, ...change });
    },
    async clear(account, reason, project, scope) {
      raiseClears(account);
      announce(TASKS_CLEARED_EVENT, { account, reason, ...(project ? { project } : {}), ...(scope ? { scope } : {}) });
      await ask('clear', { account, reason, ...(project ? { project } : {}), ...(scope ? { scope } : {}) });
    },
  };
  return store;
}

let shared: TaskStore | null = null;

/** The page's one task store (one worker per page). */
export function taskStore(): TaskStore {
  shared ??= createTaskStore();
  return shared;
}
