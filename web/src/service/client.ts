/**
 * The transport every service call goes through: `<API origin>/api/v1<path>` with the session's
 * bearer token, the user's time zone and JSON bodies; failures become ServiceError values.
 */
import { config } from '../config';
import { ServiceError, UNREACHABLE_MESSAGE, UNREADABLE_ERROR_MESSAGE } from './serviceError';

type TokenGetter = () => Promise<string | null | undefined>;

// The session owns the identity client; it registers how to get a token once it has one.
let tokenGetter: TokenGetter = async () => null;

export function setServiceTokenGetter(getter: TokenGetter): void {
  tokenGetter = getter;
}

function abortReason(signal: AbortSignal | null | undefined): unknown {
  return signal?.aborted ? (signal.reason ?? new DOMException('Cancelled', 'AbortError')) : undefined;
}

function timeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return 'UTC';
  }
}

async function errorFrom(response: Response): Promise<ServiceError> {
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = undefined;
  }
  if (body && typeof body === 'object') {
    const { code, message } = body as { code?: unknown; message?: unknown };
    if (typeof code === 'string' && typeof message === 'string') {
      return new ServiceError(response.status, code, message, body as Record<string, unknown>);
    }
  }
  return new ServiceError(response.status, 'error', UNREADABLE_ERROR_MESSAGE, {});
}

export async function serviceRequest<T>(path: string, init: RequestInit = {}): Promise<T> {
  if (abortReason(init.signal) !== undefined) throw abortReason(init.signal);
  const token = await tokenGetter();
  if (abortReason(init.signal) !== undefined) throw abortReason(init.signal);

  const headers = new Headers({ 'X-Time-Zone': timeZone() });
  if (init.body !== undefined && init.body !== null) headers.set('Content-Type', 'application/json');
  if (token) headers.set('Authorization', `Bearer ${token}`);
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));

  let response: Response;
  try {
    response = await fetch(`${config.apiOrigin}/api/v1${path}`, { ...init, headers });
  } catch (error) {
    if (abortReason(init.signal) !== undefined) throw abortReason(init.signal);
    throw new ServiceError(0, 'offline', UNREACHABLE_MESSAGE, { cause: String(error) });
  }
  if (!response.ok) throw await errorFrom(response);
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}
