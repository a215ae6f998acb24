/**
 * Background task sync for one signed-in account: keeps every task scope of every workspace
 * fresh in the task store, up to 8 scopes a run. A failing scope waits 30 seconds; a run that
 * fails as a whole holds everything back for 30 seconds. Realtime task events patch the store
 * directly; access changes clear the workspace's copy and fetch it again. Progress goes to the
 * sync status registry as the `tasks` domain, which also delivers the user's "Retry sync".
 */
import type { Timers, TimerId } from '../../realtime/timers';
import { isServiceError } from '../../service/serviceError';
import { keyText } from '../idb';
import type { TaskStore } from '../taskStore/taskStoreClient';
import { isTaskLike } from '../taskStore/taskTypes';
import type { SyncSignals, SyncWorkspace } from './chatSync';
import type { SyncStatusRegistry } from './syncStatus';

export const TASK_FULL_REFRESH_MS = 300_000;
export const TASK_TICK_MS = 1_000;
export const TASK_FAILURE_DELAY_MS = 30_000;
export const TASK_RUN_ITEMS = 8;
export const ACCESS_CHANGED = 'access-changed';

const ACCESS_EVENTS = new Set(['space.access_changed', 'files.permissions_changed']);
const RESYNC_EVENTS = new Set(['tasks.reload', 'stages.changed', 'space.changed']);

export interface TaskSyncOptions {
  account: string;
  workspaces: SyncWorkspace[];
  store: Pick<TaskStore, 'sync' | 'change' | 'clear'>;
  /** The API origin the worker calls. */
  base: string;
  token(): Promise<string | null | undefined>;
  registry: SyncStatusRegistry;
  timers: Timers;
  online(): boolean;
  signals: SyncSignals;
}

export interface TaskSync {
  receive(event: { type: string } & Record<string, unknown>): void;
  stop(): void;
  /** Settles when the run in flight (if any) has finished. */
  idle(): Promise<void>;
}

interface Item {
  workspace: SyncWorkspace;
  scope: string;
}

const projectOf = (event: Record<string, unknown>): string | null =>
  typeof event.project_id === 'string' && event.project_id !== '' ? event.project_id : null;

export function startTaskSync(options: TaskSyncOptions): TaskSync {
  const { account, registry, timers } = options;
  /** Insertion-ordered pending items by key. */
  const pending = new Map<string, Item>();
  /** Item key to the earliest time of its next attempt; 0 = reset by a wake-up, not tried since. */
  const failures = new Map<string, number>();
  let backoffUntil = 0;
  let running: Promise<void> | null = null;
  let stopped = false;

  const now = () => timers.now();
  const itemKey = (item: Item) => keyText(item.workspace.id, item.scope);
  const isDue = (key: string) => (failures.get(key) ?? 0) <= now();
  const add = (workspace: SyncWorkspace) => {
    for (const scope of workspace.scopes) {
      const item = { workspace, scope };
      pending.set(itemKey(item), item);
    }
  };
  const workspacesOf = (project: string | null) => options.workspaces.filter((w) => project === null || w.id === project);

  function skip(): boolean {
    if (stopped || running || !options.online() || now() < backoffUntil) return true;
    return ![...pending.keys()].some(isDue);
  }

  async function syncItem(key: string, item: Item, token: string): Promise<void> {
    try {
      const stored = await options.store.sync(
        { account, project: item.workspace.id, scope: item.scope, projectKey: item.workspace.key },
        { base: options.base, token },
      );
      if (!stored) {
        pending.set(key, item);
        return;
      }
      failures.delete(key);
      registry.update(account, 'tasks', { failed: failures.size > 0, lastSynced: now() });
    } catch (error) {
      if (isServiceError(error) && (error.status === 403 || error.status === 404)) {
        // The worker already cleared the workspace; asking again would only repeat the refusal.
        failures.delete(key);
        return;
      }
      pending.set(key, item);
      failures.set(key, now() + TASK_FAILURE_DELAY_MS);
    }
  }

  async function runOnce(): Promise<void> {
    registry.update(account, 'tasks', { busy: true, pending: pending.size });
    try {
      const token = await options.token();
      if (stopped) return;
      if (!token) {
        if (registry.entryOf(account, 'tasks').failed) backoffUntil = now() + TASK_FAILURE_DELAY_MS;
      } else {
        const batch = [...pending].filter(([key]) => isDue(key)).slice(0, TASK_RUN_ITEMS);
        for (const [key] of batch) pending.delete(key);
        for (const [key, item] of batch) {
          if (stopped) return;
          await syncItem(key, item, token);
        }
      }
    } catch {
      backoffUntil = now() + TASK_FAILURE_DELAY_MS;
    }
    if (stopped) return;
    const backoffRunning = now() < backoffUntil;
    const stillPending = !backoffRunning && [...failures.values()].some((at) => at === 0);
    registry.update(account, 'tasks', { busy: false, pending: pending.size, failed: failures.size > 0 || backoffRunning }, stillPending);
  }

  function run(): void {
    if (skip()) return;
    const started = runOnce().finally(() => {
      if (running === started) running = null;
    });
    running = started;
  }

  function fullRefresh(): void {
    backoffUntil = 0;
    for (const workspace of options.workspaces) add(workspace);
    run();
  }

  /** Back online, a retry, a fresh realtime connection: every failed scope may go again now. */
  function wake(): void {
    for (const key of failures.keys()) failures.set(key, 0);
    fullRefresh();
  }

  function accessChanged(project: string | null): void {
    for (const [key, item] of [...pending]) {
      if (project === null || item.workspace.id === project) pending.delete(key);
    }
    for (const workspace of workspacesOf(project)) {
      for (const scope of workspace.scopes) failures.delete(keyText(workspace.id, scope));
    }
    void options.store.clear(account, ACCESS_CHANGED, project ?? undefined).finally(() => {
      if (stopped) return;
      for (const workspace of workspacesOf(project)) add(workspace);
      run();
    });
  }

  const timerIds: TimerId[] = [
    timers.setInterval(fullRefresh, TASK_FULL_REFRESH_MS),
    timers.setInterval(() => {
      if (pending.size > 0) run();
    }, TASK_TICK_MS),
  ];
  const stopSignals = options.signals({ focus: fullRefresh, online: wake });
  const stopRetry = registry.onRetry(account, 'tasks', wake);
  if (options.workspaces.every((w) => w.scopes.length === 0)) registry.update(account, 'tasks', { busy: false, pending: 0, failed: false });
  fullRefresh();

  return {
    receive(event) {
      if (stopped) return;
      const project = projectOf(event);
      if (event.type === 'connected') {
        wake();
      } else if (ACCESS_EVENTS.has(event.type)) {
        accessChanged(project);
      } else if (event.type === 'task.changed' && project && isTaskLike(event.task)) {
        void options.store.change(account, project, { task: event.task });
      } else if (event.type === 'task.deleted' && project && typeof event.task_id === 'string') {
        void options.store.change(account, project, { taskId: event.task_id });
      } else if (RESYNC_EVENTS.has(event.type) && project) {
        for (const workspace of workspacesOf(project)) add(workspace);
        run();
      }
    },
    stop() {
      stopped = true;
      for (const id of timerIds) timers.clearInterval(id);
      stopSignals();
      stopRetry();
    },
    idle: () => running ?? Promise.resolve(),
  };
}
