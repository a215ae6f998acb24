/**
 * The task operations the task views make. Each answers the changed task, or rejects with the
 * service's error (the task list provider decides what to undo and what to show).
 */
import { config } from '../config';
import { serviceDelete, servicePatch, servicePost } from './client';
import { segment } from './ids';
import { ServiceError, UNREADABLE_ERROR_MESSAGE } from './serviceError';
import { serviceSession } from './sessionAccess';
import type { Task } from '../stores/taskStore/taskTypes';

/** What the task store worker needs to fetch a list itself: the API origin and a fresh token. */
export async function taskSyncAccess(): Promise<{ base: string; token: string | null | undefined }> {
  return { base: config.apiOrigin, token: await serviceSession().getToken() };
}

export interface TaskApi {
  create(projectKey: string, scope: string, fields: Record<string, unknown>): Promise<Task>;
  update(id: string, fields: Record<string, unknown>): Promise<Task>;
  move(id: string, stageId: string, beforeId: string | null): Promise<Task>;
  moveScope(id: string, spaceId: string | null): Promise<Task>;
  archive(id: string): Promise<void>;
  remove(id: string): Promise<void>;
}

function taskOf(answer: { task?: unknown } | undefined): Task {
  const task = answer?.task;
  if (task && typeof task === 'object' && typeof (task as Task).id === 'string') return task as Task;
  throw new ServiceError(0, 'error', UNREADABLE_ERROR_MESSAGE);
}

type Answer = { task?: unknown } | undefined;

export const serviceTaskApi: TaskApi = {
  create: async (projectKey, scope, fields) =>
    taskOf(await servicePost<Answer>(`/projects/${segment(projectKey)}/tasks?scope=${segment(scope)}`, fields)),
  update: async (id, fields) => taskOf(await servicePatch<Answer>(`/tasks/${segment(id)}`, fields)),
  move: async (id, stageId, beforeId) => taskOf(await servicePost<Answer>(`/tasks/${segment(id)}/move`, { stage_id: stageId, before_id: beforeId })),
  moveScope: async (id, spaceId) => taskOf(await servicePost<Answer>(`/tasks/${segment(id)}/scope`, { sub_project_id: spaceId })),
  archive: async (id) => {
    await servicePost(`/tasks/${segment(id)}/archive`);
  },
  remove: async (id) => {
    await serviceDelete(`/tasks/${segment(id)}`);
  },
};
