/**
 * The service calls of sessions and accounts: the signed-in user's own record, and calls made
 * with a particular account slot's token rather than the tab's (other accounts' unread counts,
 * ring acknowledgements, signing an account out).
 */
import { config } from '../config';
import type { MeRecord } from '../session/sessionTypes';
import { serviceGet, servicePatch, servicePost } from './client';

export const fetchMe = (signal: AbortSignal): Promise<MeRecord> => serviceGet<MeRecord>('/me', { signal });

/** Saves the answer of the welcome question; the answer is the updated record when it has one. */
export const saveProductNewsChoice = (productNews: boolean): Promise<Partial<MeRecord> | undefined> =>
  servicePatch<Partial<MeRecord> | undefined>('/me', { product_news: productNews });

/** The arrival record (where the visitor came from), sent only with attribution consent. */
export const postArrivalRecord = (record: Record<string, unknown>): Promise<unknown> =>
  servicePost('/me/source', record);

/**
 * `GET` or `POST` straight to the service with the given ID token. Every failure (network,
 * error answers, bodies that are not JSON, aborts) resolves to null: these calls are courtesies
 * whose callers carry on without them.
 */
export async function requestWithToken(
  token: string,
  method: 'GET' | 'POST',
  path: string,
  body?: unknown,
  signal?: AbortSignal,
): Promise<unknown> {
  const headers: Record<string, string> = { Authorization: `Bearer ${token}` };
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  try {
    const response = await fetch(`${config.apiOrigin}/api/v1${path}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: signal ?? null,
    });
    if (!response.ok || response.status === 204) return null;
    return await response.json();
  } catch {
    return null;
  }
}
