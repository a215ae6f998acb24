/**
 * The time-tracking requests: the user's running timer, a workspace's entries, and the changes
 * to them. Each answers what the service sent, or rejects with the service's error.
 */
import { serviceDelete, serviceGet, servicePatch, servicePost } from './client';
import { segment } from './ids';

export interface TimeEntry {
  id: string;
  started_at: string;
  stopped_at: string | null;
  task_id: string | null;
  task_title: string | null;
  note: string | null;
  project_short_id: string;
  project_name?: string;
  actor_id?: string;
  actor_name?: string;
  reviewed?: boolean;
}

export interface TimerState {
  running: TimeEntry | null;
  last_active_at: string | null;
}

export interface TimeList {
  entries: TimeEntry[];
  last_active_at: string | null;
}

export interface EntryChange {
  started_at?: string;
  stopped_at?: string;
  task_id?: string | null;
  reviewed?: boolean;
}

export interface TimeApi {
  timer(): Promise<TimerState>;
  start(project: string, taskId: string | null, note?: string | null): Promise<TimeEntry>;
  stop(id: string): Promise<TimeEntry>;
  list(project: string, scope: string | null): Promise<TimeList>;
  edit(id: string, change: EntryChange): Promise<TimeEntry>;
  add(project: string, entry: { task_id: string | null; started_at: string; stopped_at: string }): Promise<TimeEntry>;
  remove(id: string): Promise<void>;
}

type EntryAnswer = { entry: TimeEntry };

export const serviceTimeApi: TimeApi = {
  timer: async () => {
    const answer = await serviceGet<Partial<TimerState>>('/timer');
    return { running: answer?.running ?? null, last_active_at: answer?.last_active_at ?? null };
  },
  start: async (project, taskId, note) =>
    (await servicePost<EntryAnswer>(`/projects/${segment(project)}/time/start`, note ? { task_id: taskId, note } : { task_id: taskId })).entry,
  stop: async (id) => (await servicePost<EntryAnswer>(`/time/${segment(id)}/stop`)).entry,
  list: async (project, scope) => {
    const query = scope && scope !== 'all' ? `&scope=${segment(scope)}` : '';
    const answer = await serviceGet<Partial<TimeList>>(`/projects/${segment(project)}/time?days=14${query}`);
    return { entries: Array.isArray(answer?.entries) ? answer.entries : [], last_active_at: answer?.last_active_at ?? null };
  },
  edit: async (id, change) => (await servicePatch<EntryAnswer>(`/time/${segment(id)}`, change)).entry,
  add: async (project, entry) => (await servicePost<EntryAnswer>(`/projects/${segment(project)}/time`, entry)).entry,
  remove: async (id) => {
    await serviceDelete(`/time/${segment(id)}`);
  },
};
