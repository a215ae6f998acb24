/**
 * The message store worker's own service requests. The worker has no session: the page hands it
 * the API origin and an ID token with each request, and the network call itself is injected so
 * the worker logic runs against any responder.
 */
import { BACKGROUND_SYNC_TIMEOUT_MS, timeoutSignal } from '../../service/timeouts';

export type FetchFunction = (url: string, init: RequestInit) => Promise<Response>;

export const SIGNED_OUT_SYNC = 'Signed-out sync';
export const SYNC_UNAVAILABLE = 'Sync unavailable';

/** A failed sync request: the HTTP status, or 0 when no usable answer came. */
export class SyncFailure extends Error {
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = 'SyncFailure';
    this.status = status;
  }
}

export interface SyncAccess {
  base: unknown;
  token: unknown;
}

export const statusOf = (error: unknown): number => (error instanceof SyncFailure ? error.status : 0);

/** GETs `<base>/api/v1<path>` with the bearer token; the answer's JSON or a SyncFailure. */
export async function syncGet(
  fetchFn: FetchFunction,
  access: SyncAccess,
  path: string,
  timeoutMs: number = BACKGROUND_SYNC_TIMEOUT_MS,
): Promise<unknown> {
  const { base, token } = access;
  if (typeof base !== 'string' || base === '' || typeof token !== 'string' || token === '') {
    throw new SyncFailure(0, SIGNED_OUT_SYNC);
  }
  let response: Response;
  try {
    response = await fetchFn(`${base}/api/v1${path}`, {
      headers: { Authorization: `Bearer ${token}` },
      signal: timeoutSignal(Math.max(0, timeoutMs)),
    });
  } catch {
    throw new SyncFailure(0, SYNC_UNAVAILABLE);
  }
  if (!response.ok) throw new SyncFailure(response.status, SYNC_UNAVAILABLE);
  try {
    return (await response.json()) as unknown;
  } catch {
    throw new SyncFailure(0, SYNC_UNAVAILABLE);
  }
}

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
