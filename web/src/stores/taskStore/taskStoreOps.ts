/**
 * The task store's record operations, run by the worker one at a time. Writes use one read-write
 * transaction with strict durability and answer once it has committed.
 */
import { deleteByIndex, keyText, requestResult, transactionDone } from '../idb';
import { SCOPES, TASKS, type TaskDatabase } from './taskDatabase';
import { isRecord, isTaskLike, visibleInScope, type Task, type TaskList } from './taskTypes';

export interface ScopeRecord {
  key: string;
  account: string;
  project: string;
  scope: string;
  /** Time of the last write, ms. */
  at: number;
  /** The list answer without `tasks`. */
  data: Record<string, unknown>;
}

interface TaskRecord {
  key: string;
  account: string;
  scopeKey: string;
  task: Task;
}

const STRICT: IDBTransactionOptions = { durability: 'strict' };

export const scopeKeyOf = (account: string, project: string, scope: string): string => keyText(account, project, scope);
const taskKeyOf = (account: string, scopeKey: string, id: string): string => keyText(account, scopeKey, id);

function storedTasks(store: IDBObjectStore, scopeKey: string): Promise<TaskRecord[]> {
  return requestResult(store.index('scopeKey').getAll(IDBKeyRange.only(scopeKey))) as Promise<TaskRecord[]>;
}

function workspaceScopes(store: IDBObjectStore, account: string, project: string): Promise<ScopeRecord[]> {
  return requestResult(store.index('project').getAll(IDBKeyRange.only([account, project]))) as Promise<ScopeRecord[]>;
}

/** Stores a list answer for one scope: changed tasks put, vanished ones deleted, the scope record dated now. */
export async function writeScope(db: TaskDatabase, account: string, project: string, scope: string, answer: unknown, now: number): Promise<void> {
  const list = isRecord(answer) ? answer : {};
  const incoming = (Array.isArray(list.tasks) ? list.tasks : []).filter(isTaskLike).filter((t) => visibleInScope(t, scope));
  const { tasks: _tasks, ...data } = list;
  const connection = await db();
  const tx = connection.transaction([TASKS, SCOPES], 'readwrite', STRICT);
  const done = transactionDone(tx);
  const tasks = tx.objectStore(TASKS);
  const scopeKey = scopeKeyOf(account, project, scope);
  const stored = new Map((await storedTasks(tasks, scopeKey)).map((r) => [r.task.id, JSON.stringify(r.task)]));
  const kept = new Set<string>();
  for (const task of incoming) {
    kept.add(task.id);
    if (stored.get(task.id) === JSON.stringify(task)) continue;
    tasks.put({ key: taskKeyOf(account, scopeKey, task.id), account, scopeKey, task } satisfies TaskRecord);
  }
  for (const id of stored.keys()) if (!kept.has(id)) tasks.delete(taskKeyOf(account, scopeKey, id));
  tx.objectStore(SCOPES).put({ key: scopeKey, account, project, scope, at: now, data } satisfies ScopeRecord);
  await done;
}

const listsSpace = (data: Record<string, unknown>, space: string): boolean =>
  Array.isArray(data.sub_projects) && data.sub_projects.some((s) => isRecord(s) && s.id === space);

/**
 * The stored list of a scope: its own record, or the `all` record when that is at least as recent
 * (filtered to the scope). Null when nothing usable is stored.
 */
export async function readScope(db: TaskDatabase, account: string, project: string, scope: string): Promise<TaskList | null> {
  const connection = await db();
  const tx = connection.transaction([TASKS, SCOPES], 'readonly');
  const scopes = tx.objectStore(SCOPES);
  const own = (await requestResult(scopes.get(scopeKeyOf(account, project, scope)))) as ScopeRecord | undefined;
  const all = scope === 'all' ? undefined : ((await requestResult(scopes.get(scopeKeyOf(account, project, 'all')))) as ScopeRecord | undefined);
  const useAll = all !== undefined && (own === undefined || all.at >= own.at);
  const record = useAll ? all : own;
  if (!record) return null;
  const isSpace = scope !== 'all' && scope !== 'main';
  // An `all` copy that does not know the Space cannot say anything about it.
  if (useAll && isSpace && !listsSpace(record.data, scope)) return null;
  const tasks = (await storedTasks(tx.objectStore(TASKS), record.key)).map((r) => r.task).filter((t) => visibleInScope(t, scope));
  return { ...record.data, tasks };
}

/**
 * Applies a realtime change to every stored scope of the workspace: a task is put where it is
 * visible and deleted elsewhere; a deleted id takes its direct subtasks and every `depends_on`
 * reference with it.
 */
export async function changeWorkspace(db: TaskDatabase, account: string, project: string, change: { task: Task } | { taskId: string }): Promise<void> {
  const connection = await db();
  const tx = connection.transaction([TASKS, SCOPES], 'readwrite', STRICT);
  const done = transactionDone(tx);
  const tasks = tx.objectStore(TASKS);
  for (const scope of await workspaceScopes(tx.objectStore(SCOPES), account, project)) {
    if ('task' in change) {
      const key = taskKeyOf(account, scope.key, change.task.id);
      if (visibleInScope(change.task, scope.scope)) tasks.put({ key, account, scopeKey: scope.key, task: change.task } satisfies TaskRecord);
      else tasks.delete(key);
      continue;
    }
    const gone = change.taskId;
    for (const record of await storedTasks(tasks, scope.key)) {
      const { task } = record;
      if (task.id === gone || task.parent_id === gone) {
        tasks.delete(record.key);
      } else if (Array.isArray(task.depends_on) && task.depends_on.includes(gone)) {
        tasks.put({ ...record, task: { ...task, depends_on: task.depends_on.filter((id) => id !== gone) } });
      }
    }
  }
  await done;
}

/** Deletes the account's scope records matching the workspace and scope (every one when not given) and their tasks. */
export async function clearScopes(db: TaskDatabase, account: string, project: string | null, scope: string | null): Promise<void> {
  const connection = await db();
  const tx = connection.transaction([TASKS, SCOPES], 'readwrite', STRICT);
  const done = transactionDone(tx);
  const scopes = tx.objectStore(SCOPES);
  const tasks = tx.objectStore(TASKS);
  if (project === null && scope === null) {
    await deleteByIndex(tasks, 'account', account);
    await deleteByIndex(scopes, 'account', account);
  } else {
    const records = (await requestResult(scopes.index('account').getAll(IDBKeyRange.only(account)))) as ScopeRecord[];
    for (const record of records) {
      if ((project !== null && record.project !== project) || (scope !== null && record.scope !== scope)) continue;
      await deleteByIndex(tasks, 'scopeKey', record.key);
      scopes.delete(record.key);
    }
  }
  await done;
}
