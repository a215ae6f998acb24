/**
 * The task list provider: every task view of a workspace reads one scope's tasks from here. It
 * runs the list model for the current account, workspace and scope (a new one whenever any of
 * them changes), feeds it the realtime events, and derives what the views draw: the shown
 * top-level tasks under the page address's filters and order, subtasks by parent, people and
 * the operations.
 */
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { useOptionalRealtime } from '../realtime/RealtimeProvider';
import { serviceTaskApi, taskSyncAccess, type TaskApi } from '../service/taskCalls';
import { taskStore, type TaskStore } from '../stores/taskStore/taskStoreClient';
import type { Task, TaskList, TaskPerson, TaskStage } from '../stores/taskStore/taskTypes';
import { TaskListModel, type TaskListIdentity, type TaskListState } from './taskListModel';
import { doneStageIds, filtersOf, shownTasks, type TaskFilters } from './taskRules';

export interface TaskListValue extends TaskListState {
  identity: TaskListIdentity;
  /** The list answer with `tasks` replaced by the shown top-level tasks. */
  data: TaskList | null;
  stages: TaskStage[];
  doneStages: Set<string>;
  find(id: string): Task | undefined;
  byNumber(n: number): Task | undefined;
  subtasks(id: string): Task[];
  everything: Task[];
  filters: TaskFilters;
  total: number;
  scope: string;
  person(id: string | null | undefined): TaskPerson | undefined;
  people: TaskPerson[];
  labels: { id: string; name: string; colour?: string }[];
  subsystems: string[];
  me: string;
  isOwner: boolean;
  projectKey: string;
  create(fields: Record<string, unknown>): Promise<Task>;
  update(id: string, fields: Record<string, unknown>): Promise<Task>;
  move(id: string, stageId: string, beforeId: string | null): Promise<Task>;
  moveScope(id: string, spaceId: string | null): Promise<Task>;
  remove(id: string): Promise<void>;
  archive(id: string): Promise<void>;
  reload(): Promise<void>;
}

const TaskListContext = createContext<TaskListValue | null>(null);

export interface TaskListProviderProps {
  identity: TaskListIdentity;
  search: URLSearchParams;
  children: ReactNode;
  store?: TaskStore;
  api?: TaskApi;
}

const byPosition = (a: Task, b: Task) => (a.position ?? 0) - (b.position ?? 0);

export function TaskListProvider({ identity, search, children, store, api }: TaskListProviderProps) {
  const { account, project, projectKey, scope } = identity;
  const [model, setModel] = useState<TaskListModel | null>(null);
  const realtime = useOptionalRealtime();
  const subscribe = realtime?.subscribe;

  useEffect(() => {
    const next = new TaskListModel(
      { account, project, projectKey, scope },
      {
        store: store ?? taskStore(),
        api: api ?? serviceTaskApi,
        access: taskSyncAccess,
        events: window,
      },
    );
    setModel(next);
    void next.load();
    return () => next.dispose();
  }, [account, project, projectKey, scope, store, api]);

  useEffect(() => (model && subscribe ? subscribe((event) => model.receive(event)) : undefined), [model, subscribe]);

  const state = useSyncExternalStore(model?.subscribe ?? noSubscribe, model?.snapshot ?? loadingState);
  const searchKey = search.toString();
  const value = useMemo<TaskListValue | null>(() => {
    if (!model) return null;
    const filters = filtersOf(new URLSearchParams(searchKey));
    const list = state.list;
    const stages = [...(list?.stages ?? [])].sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
    const doneStages = doneStageIds(stages);
    const me = typeof list?.me === 'string' ? list.me : account;
    const shown = shownTasks(list?.tasks ?? [], scope, filters, { me, now: Date.now(), done: doneStages }, byPosition);
    const byId = new Map(shown.everything.map((t) => [t.id, t]));
    const people = list?.people ?? [];
    const labels = (Array.isArray(list?.labels) ? list.labels : []) as TaskListValue['labels'];
    return {
      ...state,
      identity: model.identity,
      data: list ? { ...list, tasks: shown.top } : null,
      stages,
      doneStages,
      find: (id) => byId.get(id),
      byNumber: (n) => shown.everything.find((t) => t.number === n),
      subtasks: (id) => shown.subtasks.get(id) ?? [],
      everything: shown.everything,
      filters,
      total: shown.total,
      scope,
      person: (id) => (id ? people.find((p) => p.user_id === id) : undefined),
      people,
      labels,
      subsystems: [...new Set(shown.everything.map((t) => t.subsystem).filter((s): s is string => !!s))].sort(),
      me,
      isOwner: list?.is_owner === true,
      projectKey,
      create: (fields) => model.create(fields),
      update: (id, fields) => model.update(id, fields),
      move: (id, stageId, beforeId) => model.move(id, stageId, beforeId),
      moveScope: (id, spaceId) => model.moveScope(id, spaceId),
      remove: (id) => model.remove(id),
      archive: (id) => model.archive(id),
      reload: () => model.refresh(),
    };
  }, [model, state, searchKey, scope, account, projectKey]);

  return <TaskListContext.Provider value={value}>{children}</TaskListContext.Provider>;
}

const noSubscribe = () => () => undefined;
const LOADING: TaskListState = { list: null, loading: true, denied: false, error: null };
const loadingState = () => LOADING;

/** The list of the provider above; null until its model has started. */
export function useTaskList(): TaskListValue | null {
  return useContext(TaskListContext);
}
