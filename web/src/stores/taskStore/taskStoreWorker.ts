/**
 * The task store worker's logic, apart from the worker entry so it runs anywhere an IDBFactory
 * exists. Store operations run strictly one after another; the network part of a fetch runs
 * beside that queue. Two counters keep late answers harmless: the account generation (raised by
 * every clear) and the per-workspace change counter (raised by every realtime change), so a list
 * fetched before a change never overwrites it.
 */
import { Generations } from '../generations';
import { nonEmptyText } from '../idb';
import { SerialQueue } from '../serialQueue';
import { statusOf, syncGet, type FetchFunction } from '../messages/syncFetch';
import { taskDatabase } from './taskDatabase';
import { changeWorkspace, clearScopes, readScope, writeScope } from './taskStoreOps';
import { DENIED_REASON, type FetchStatus, type TaskStoreNotice, type TaskStoreReply } from './protocol';
import { isTaskLike } from './taskTypes';
import { answerRequest } from '../workerRequests';

export const TASK_FETCH_TIMEOUT_MS = 30_000;

export interface TaskStoreWorkerOptions {
  indexedDB: IDBFactory;
  fetch: FetchFunction;
  /** Posts a notice to the page. */
  notify(notice: TaskStoreNotice): void;
  now?: () => number;
}

export interface TaskStoreWorker {
  handle(request: unknown): Promise<TaskStoreReply>;
}

export function createTaskStoreWorker(options: TaskStoreWorkerOptions): TaskStoreWorker {
  const now = options.now ?? Date.now;
  const db = taskDatabase(options.indexedDB);
  const queue = new SerialQueue();
  const generations = new Generations();
  const changes = new Map<string, number>();
  const changeCount = (project: string) => changes.get(project) ?? 0;

  /** Writes unless the account was cleared since `mark` was taken; posts `changed` after the commit. */
  async function write(account: string, project: string, scope: string, data: unknown, mark = generations.mark(account)): Promise<boolean> {
    if (!generations.isCurrent(mark)) return false;
    await writeScope(db, account, project, scope, data, now());
    options.notify({ changed: true, account, project, scope });
    return true;
  }

  async function clear(account: string, project: string | null, scope: string | null, reason: string): Promise<null> {
    generations.raiseAccount(account);
    await queue.run(() => clearScopes(db, account, project, scope));
    options.notify({ cleared: true, account, ...(project ? { project } : {}), ...(scope ? { scope } : {}), reason });
    return null;
  }

  async function fetchScope(account: string, project: string, scope: string, request: Record<string, unknown>): Promise<FetchStatus> {
    const mark = generations.mark(account);
    const changesAtStart = changeCount(project);
    const path = `/projects/${encodeURIComponent(String(request.projectKey))}/tasks?scope=${encodeURIComponent(scope)}`;
    let answer: unknown;
    try {
      answer = await syncGet(options.fetch, { base: request.base, token: request.token }, path, TASK_FETCH_TIMEOUT_MS);
    } catch (error) {
      const status = statusOf(error);
      if (status === 403 || status === 404) {
        if (generations.isCurrent(mark)) await clear(account, project, null, DENIED_REASON);
        return 'denied';
      }
      throw new Error(`Task sync ${status}`);
    }
    return queue.run(async () => {
      if (changeCount(project) !== changesAtStart) return 'retry';
      return (await write(account, project, scope, answer, mark)) ? 'ok' : 'retry';
    });
  }

  function run(request: Record<string, unknown>): Promise<unknown> {
    const { op, account, project, scope } = request;
    if (!nonEmptyText(account)) return Promise.resolve(null);
    if (op === 'clear') {
      const reason = nonEmptyText(request.reason) ? request.reason : 'cleared';
      return clear(account, nonEmptyText(project) ? project : null, nonEmptyText(scope) ? scope : null, reason);
    }
    if (!nonEmptyText(project)) return Promise.resolve(null);
    if (op === 'change') {
      const change = isTaskLike(request.task) ? { task: request.task } : nonEmptyText(request.taskId) ? { taskId: request.taskId } : null;
      if (!change) return Promise.resolve(null);
      // Counted on arrival, so a fetch already under way drops its older answer.
      changes.set(project, changeCount(project) + 1);
      return queue.run(async () => {
        await changeWorkspace(db, account, project, change);
        options.notify({ changed: true, account, project });
        return null;
      });
    }
    if (!nonEmptyText(scope)) return Promise.resolve(null);
    switch (op) {
      case 'fetch':
        return nonEmptyText(request.projectKey) ? fetchScope(account, project, scope, request) : Promise.resolve(null);
      case 'read':
        return queue.run(() => readScope(db, account, project, scope));
      case 'write': {
        const mark = generations.mark(account);
        return queue.run(() => write(account, project, scope, request.data, mark));
      }
      default:
        return Promise.resolve(null);
    }
  }

  return {
    handle: (request) => answerRequest(request, 'value', run),
  };
}
