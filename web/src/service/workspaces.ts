/** Workspace operations of the service that the application shell uses. */
import type { WorkspaceSummary } from '../boot/workspaces/workspaceTypes';
import { serviceRequest } from './client';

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
