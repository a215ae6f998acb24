/**
 * One task view's list: one account, workspace and scope. Shows the stored copy at once, then
 * refreshes through the task store; follows the store's notices and the realtime task events;
 * carries the task operations with their optimistic updates. Every asynchronous result is applied
 * only while the model is current (not disposed) and, for refreshes and re-reads, only when no
 * newer refresh or change started meanwhile.
 */
import { isServiceError, ServiceError } from '../service/serviceError';
import type { TaskApi } from '../service/taskCalls';
import type { TaskAccess, TaskStore, TasksClearedDetail, TasksStoredDetail } from '../stores/taskStore/taskStoreClient';
import { TASKS_CLEARED_EVENT, TASKS_STORED_EVENT } from '../stores/taskStore/taskStoreClient';
import { isTaskLike, type Task, type TaskList } from '../stores/taskStore/taskTypes';
import { dropPosition, movedTask, withoutTask, withTask } from './taskRules';

export const STORAGE_UNAVAILABLE = 'Local task storage is unavailable.';
export const LOAD_FAILED = 'We could not load the tasks.';
export const ACCESS_RECHECK = 'Task access needs to be checked again.';
export const CONTEXT_CHANGED = 'The account or Space changed. Reopen the task to check its latest state before continuing.';
export const ACCESS_UNVERIFIED = 'Task access is being checked. Try again shortly.';

export interface TaskListIdentity {
  account: string;
  /** Workspace id. */
  project: string;
  /** Workspace short id. */
  projectKey: string;
  scope: string;
}

export interface TaskListState {
  list: TaskList | null;
  /** True while a refresh runs. */
  loading: boolean;
  /** The service refused the list, or the store was cleared under it: editing waits. */
  denied: boolean;
  error: string | null;
}

export interface TaskListDeps {
  store: Pick<TaskStore, 'read' | 'refresh' | 'change' | 'clear'>;
  api: TaskApi;
  access(): Promise<TaskAccess>;
  /** Where the store's window events arrive. */
  events: EventTarget;
  now?: () => Date;
}

type RealtimeEvent = { type: string } & Record<string, unknown>;

export class TaskListModel {
  private state: TaskListState = { list: null, loading: true, denied: false, error: null };
  private readonly listeners = new Set<() => void>();
  /** Raised by every refresh and change: a refresh or read started under an older value is stale. */
  private counter = 0;
  private moving = 0;
  private disposed = false;
  private readonly stopEvents: () => void;

  constructor(
    readonly identity: TaskListIdentity,
    private readonly deps: TaskListDeps,
  ) {
    const onStored = (event: Event) => this.onStored((event as CustomEvent<TasksStoredDetail>).detail);
    const onCleared = (event: Event) => this.onCleared((event as CustomEvent<TasksClearedDetail>).detail);
    deps.events.addEventListener(TASKS_STORED_EVENT, onStored);
    deps.events.addEventListener(TASKS_CLEARED_EVENT, onCleared);
    this.stopEvents = () => {
      deps.events.removeEventListener(TASKS_STORED_EVENT, onStored);
      deps.events.removeEventListener(TASKS_CLEARED_EVENT, onCleared);
    };
  }

  snapshot = (): TaskListState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  dispose(): void {
    this.disposed = true;
    this.stopEvents();
    this.listeners.clear();
  }

  private set(patch: Partial<TaskListState>): void {
    if (this.disposed) return;
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /** Shows the stored copy when nothing newer arrived meanwhile, then refreshes. */
  async load(): Promise<void> {
    const mine = this.counter;
    const { account, project, scope } = this.identity;
    const stored = await this.deps.store.read(account, project, scope);
    if (stored && mine === this.counter && !this.disposed) this.set({ list: stored });
    await this.refresh();
  }

  async refresh(): Promise<void> {
    const mine = ++this.counter;
    this.set({ loading: true });
    try {
      const list = await this.deps.store.refresh(this.identity, await this.deps.access());
      if (mine !== this.counter || this.disposed) return;
      if (!list) return this.set({ loading: false, error: STORAGE_UNAVAILABLE });
      this.set({ list, loading: false, denied: false, error: null });
    } catch (error) {
      if (mine !== this.counter || this.disposed) return;
      const refused = isServiceError(error) && (error.status === 403 || error.status === 404);
      const message = isServiceError(error) ? error.message : LOAD_FAILED;
      if (!refused) return this.set({ loading: false, error: message });
      this.set({ list: { tasks: [] }, loading: false, denied: true, error: message });
      const { account, project } = this.identity;
      void this.deps.store.clear(account, 'denied', project);
    }
  }

  private matches(detail: { account: string; project?: string }): boolean {
    return detail.account === this.identity.account && (detail.project === undefined || detail.project === this.identity.project);
  }

  private onStored(detail: TasksStoredDetail | undefined): void {
    if (!detail || !this.matches(detail) || detail.project === undefined) return;
    if (detail.scope !== undefined && detail.scope !== this.identity.scope && detail.scope !== 'all') return;
    // A move waiting for its answer would be drawn back to its old place by an older copy.
    if (this.moving > 0) return;
    void this.reread();
  }

  private async reread(): Promise<void> {
    const mine = this.counter;
    const { account, project, scope } = this.identity;
    const list = await this.deps.store.read(account, project, scope);
    if (list && mine === this.counter && !this.state.denied) this.set({ list });
  }

  private onCleared(detail: TasksClearedDetail | undefined): void {
    if (!detail || !this.matches(detail)) return;
    if (detail.scope !== undefined && detail.scope !== this.identity.scope) return;
    if (detail.reason === 'access-changed') {
      this.counter += 1;
      this.set({ list: { tasks: [] }, denied: true });
      void this.refresh();
    } else if (this.state.loading) {
      // The refresh under way (whose refusal may be what cleared the store) says why.
      this.set({ list: { tasks: [] }, denied: true });
    } else if (!this.state.denied) {
      this.counter += 1;
      this.set({ list: { tasks: [] }, denied: true, error: ACCESS_RECHECK });
    }
  }

  /** Every realtime event of the account. */
  receive(event: RealtimeEvent): void {
    if (this.disposed) return;
    const forThis = event.project_id === this.identity.project;
    if (event.type === 'connected' || (forThis && (event.type === 'stages.changed' || event.type === 'tasks.reload'))) {
      void this.refresh();
    } else if (forThis && event.type === 'task.changed' && isTaskLike(event.task)) {
      this.apply(event.task);
    } else if (forThis && event.type === 'task.deleted' && typeof event.task_id === 'string') {
      this.drop(event.task_id);
    }
  }

  private apply(task: Task): void {
    this.counter += 1;
    if (this.state.list) this.set({ list: withTask(this.state.list, task) });
    void this.deps.store.change(this.identity.account, this.identity.project, { task });
  }

  private drop(id: string): void {
    this.counter += 1;
    if (this.state.list) this.set({ list: withoutTask(this.state.list, id) });
    void this.deps.store.change(this.identity.account, this.identity.project, { taskId: id });
  }

  private check(): void {
    if (this.disposed) throw new ServiceError(409, 'task_context_changed', CONTEXT_CHANGED);
    if (this.state.denied || !this.state.list) throw new ServiceError(403, 'task_access_unverified', ACCESS_UNVERIFIED);
  }

  /** Applies the answer's task unless the list moved to another context meanwhile. */
  private landed(task: Task): Task {
    if (!this.disposed) this.apply(task);
    return task;
  }

  async create(fields: Record<string, unknown>): Promise<Task> {
    this.check();
    const { scope, projectKey } = this.identity;
    const given = fields.sub_project_id;
    const space = given !== undefined ? given : scope !== 'all' && scope !== 'main' ? scope : null;
    return this.landed(await this.deps.api.create(projectKey, scope, { ...fields, sub_project_id: space }));
  }

  async update(id: string, fields: Record<string, unknown>): Promise<Task> {
    this.check();
    return this.landed(await this.deps.api.update(id, fields));
  }

  async move(id: string, stageId: string, beforeId: string | null): Promise<Task> {
    this.check();
    const list = this.state.list as TaskList;
    const task = list.tasks.find((t) => t.id === id);
    if (task) {
      const stage = (list.stages ?? []).find((s) => s.id === stageId);
      const position = dropPosition(list.tasks, id, stageId, beforeId);
      this.counter += 1;
      this.set({ list: withTask(list, movedTask(task, stage, position, (this.deps.now ?? (() => new Date()))())) });
    }
    this.moving += 1;
    try {
      return this.landed(await this.deps.api.move(id, stageId, beforeId));
    } catch (error) {
      void this.refresh();
      throw error;
    } finally {
      this.moving -= 1;
    }
  }

  async moveScope(id: string, spaceId: string | null): Promise<Task> {
    this.check();
    return this.landed(await this.deps.api.moveScope(id, spaceId));
  }

  async remove(id: string): Promise<void> {
    this.check();
    await this.deps.api.remove(id);
    if (!this.disposed) this.drop(id);
  }

  async archive(id: string): Promise<void> {
    this.check();
    await this.deps.api.archive(id);
    if (!this.disposed) this.drop(id);
  }
}
