/**
 * Discovery of the account's conversations, run inside the message store worker: every workspace
 * and scope is asked for its conversations by three fetchers sharing one 45-second budget.
 */
import { segment } from '../../service/ids';
import { BACKGROUND_SYNC_TIMEOUT_MS } from '../../service/timeouts';
import { isRecord, syncGet, type FetchFunction, type SyncAccess } from './syncFetch';

export interface DiscoverProject {
  key: string;
  scopes: string[];
}

export interface DiscoverResult {
  ids: string[];
  complete: boolean;
}

export const DISCOVER_BUDGET_MS = 45_000;
export const DISCOVER_FETCHERS = 3;

/** The (workspace, scope) pairs of a request, or null when the request is not a list of workspaces. */
export function discoverPairs(projects: unknown): [string, string][] | null {
  if (!Array.isArray(projects)) return null;
  const pairs: [string, string][] = [];
  for (const project of projects) {
    if (!isRecord(project) || typeof project.key !== 'string' || !Array.isArray(project.scopes)) return null;
    for (const scope of project.scopes) if (typeof scope === 'string') pairs.push([project.key, scope]);
  }
  return pairs;
}

export async function discover(
  fetchFn: FetchFunction,
  access: SyncAccess,
  pairs: [string, string][],
  now: () => number,
): Promise<DiscoverResult> {
  const deadline = now() + DISCOVER_BUDGET_MS;
  const ids = new Set<string>();
  let complete = true;
  let next = 0;

  const fetcher = async (): Promise<void> => {
    while (next < pairs.length) {
      const [key, scope] = pairs[next++]!;
      const left = deadline - now();
      if (left <= 0) {
        complete = false;
        return;
      }
      try {
        const answer = await syncGet(fetchFn, access, `/projects/${segment(key)}/conversations?scope=${segment(scope)}`, Math.min(BACKGROUND_SYNC_TIMEOUT_MS, left));
        if (!isRecord(answer) || !Array.isArray(answer.conversations)) {
          complete = false;
          continue;
        }
        for (const conversation of answer.conversations) {
          if (isRecord(conversation) && typeof conversation.id === 'string') ids.add(conversation.id);
        }
      } catch {
        complete = false;
      }
    }
  };

  await Promise.all(Array.from({ length: Math.min(DISCOVER_FETCHERS, pairs.length) }, fetcher));
  return { ids: [...ids], complete };
}
