/** Workspace operations of the service that the application shell uses. */
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { serviceGet, serviceRequest } from './client';
import { creationScope } from './conversationCalls';
import { segment } from './ids';

/** Unread messages over workspaces: each one's `unread_count` where it is a positive number. */
export function unreadTotal(projects: readonly { unread_count?: unknown }[]): number {
  return projects.reduce((sum, p) => sum + (typeof p.unread_count === 'number' && Number.isFinite(p.unread_count) && p.unread_count > 0 ? p.unread_count : 0), 0);
}

/** The unread total of a `GET /projects` answer (another account's, say); nothing readable counts 0. */
export function unreadInAnswer(body: unknown): number {
  const projects = (body as { projects?: unknown } | null | undefined)?.projects;
  return Array.isArray(projects) ? unreadTotal(projects.filter((p): p is object => !!p && typeof p === 'object')) : 0;
}

export async function listWorkspaces(signal?: AbortSignal): Promise<WorkspaceSummary[]> {
  const body = await serviceRequest<{ projects?: WorkspaceSummary[] }>('/projects', { signal: signal ?? null });
  return Array.isArray(body?.projects) ? body.projects : [];
}

export async function listDeletedWorkspaces(signal?: AbortSignal): Promise<WorkspaceSummary[]> {
  const body = await serviceRequest<{ projects?: WorkspaceSummary[] }>('/projects?deleted=true', { signal: signal ?? null });
  return Array.isArray(body?.projects) ? body.projects : [];
}

/** One workspace by route reference, seen through a Space when `scope` is given. */
export async function getWorkspace(ref: string, scope: string | null, signal?: AbortSignal): Promise<WorkspaceSummary> {
  const query = scope ? `?${new URLSearchParams({ scope })}` : '';
  const body = await serviceRequest<{ project?: WorkspaceSummary } & Partial<WorkspaceSummary>>(
    `/projects/${encodeURIComponent(ref)}${query}`,
    { signal: signal ?? null },
  );
  return (body.project ?? body) as WorkspaceSummary;
}

export function restoreWorkspace(shortId: string): Promise<unknown> {
  return serviceRequest(`/projects/${encodeURIComponent(shortId)}/restore`, { method: 'POST' });
}

/** Someone a conversation can be started with: a person (agents would be another kind). */
export interface WorkspaceMember {
  kind: 'person' | (string & {});
  user_id: string;
  name: string;
  avatar_url: string | null;
}

/** The entries of a people answer that can be shown and chosen; anything else is left out. */
export function readPeople(body: unknown): WorkspaceMember[] {
  const members = (body as { members?: unknown } | null | undefined)?.members;
  if (!Array.isArray(members)) return [];
  return members.flatMap((entry: unknown): WorkspaceMember[] => {
    if (typeof entry !== 'object' || entry === null) return [];
    const { kind, user_id: userId, name, avatar_url: avatarUrl } = entry as Record<string, unknown>;
    if (typeof kind !== 'string' || kind === '' || typeof userId !== 'string' || userId === '' || typeof name !== 'string') return [];
    return [{ kind, user_id: userId, name, avatar_url: typeof avatarUrl === 'string' && avatarUrl !== '' ? avatarUrl : null }];
  });
}

/**
 * The people of a workspace (route reference) who could be in a new conversation of the area
 * `scope` names, by name: the same area startConversation would make it in (a Space, else the
 * main area). Refusals throw the service's error, as the other workspace calls do.
 */
export async function listPeople(ref: string, scope: string | null = null, signal?: AbortSignal): Promise<WorkspaceMember[]> {
  return readPeople(await serviceGet<unknown>(`/projects/${segment(ref)}/people${creationScope(scope)}`, { signal: signal ?? null }));
}
