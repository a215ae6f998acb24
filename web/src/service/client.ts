/**
 * The transport every service call goes through: `<API origin>/api/v1<path>` with the session's
 * bearer token, the user's time zone and JSON bodies; failures become ServiceError values. The
 * client never retries: the callers that must (sync, read marks, uploads) decide when.
 */
import { config } from '../config';
import { networkFailureOf, requestIdOf, startCallRecord, type CallRecord } from './diagnostics/callDiagnostics';
import { endIdentitySession, serviceSession } from './sessionAccess';
import { ServiceError, UNREADABLE_ERROR_MESSAGE, unreachable } from './serviceError';

function throwIfAborted(signal: AbortSignal | null | undefined): void {
  if (signal?.aborted) throw signal.reason ?? new DOMException('Cancelled', 'AbortError');
}

function timeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return 'UTC';
  }
}

function headersFor(init: RequestInit, token: string | null | undefined): Headers {
  const headers = new Headers({ 'X-Time-Zone': timeZone() });
  if (init.body !== undefined && init.body !== null) headers.set('Content-Type', 'application/json');
  if (token) headers.set('Authorization', `Bearer ${token}`);
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  return headers;
}

/**
 * Fetches a service path with the session's token. Rejects with the abort signal's reason when the
 * caller gave up, and with the unreachable service error when no answer came.
 */
async function send(path: string, init: RequestInit, record: CallRecord | null): Promise<Response> {
  throwIfAborted(init.signal);
  const token = await serviceSession().getToken();
  throwIfAborted(init.signal);
  try {
    return await fetch(`${config.apiOrigin}/api/v1${path}`, { ...init, headers: headersFor(init, token) });
  } catch {
    const reason: unknown = init.signal?.aborted ? init.signal.reason : undefined;
    // A caller's own cancel is no failure of the service; its time-out is.
    if (reason === undefined || networkFailureOf(reason) === 'timeout') record?.noAnswer(networkFailureOf(reason));
    throwIfAborted(init.signal);
    throw unreachable();
  }
}

/** The body as text; a connection that breaks while it arrives counts as no answer. */
async function bodyText(response: Response, signal: AbortSignal | null | undefined): Promise<string> {
  try {
    return await response.text();
  } catch {
    throwIfAborted(signal);
    throw unreachable();
  }
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

/** The service error of a failed answer from its status and body text. */
export function errorOf(status: number, text: string): ServiceError {
  const parsed = parseJson(text);
  if (!parsed.ok || !parsed.value || typeof parsed.value !== 'object' || Array.isArray(parsed.value)) {
    return new ServiceError(status, 'error', UNREADABLE_ERROR_MESSAGE, {});
  }
  const body = parsed.value as Record<string, unknown>;
  const code = typeof body.code === 'string' && body.code !== '' ? body.code : 'error';
  const message = typeof body.message === 'string' && body.message !== '' ? body.message : UNREADABLE_ERROR_MESSAGE;
  return new ServiceError(status, code, message, body);
}

/**
 * One service call. Resolves with the parsed JSON answer (nothing for 204 or an empty body) and
 * rejects with a ServiceError, or with the abort signal's reason when the caller gave up.
 */
export async function serviceRequest<T>(path: string, init: RequestInit = {}): Promise<T> {
  throwIfAborted(init.signal);
  const record = startCallRecord(path, init.method ?? 'GET');
  const response = await send(path, init, record);
  const text = await bodyText(response, init.signal);

  if (!response.ok) {
    const error = errorOf(response.status, text);
    if (response.status === 401 && error.code === 'signed_out') endIdentitySession();
    record?.errorAnswer(error.status, error.code, requestIdOf(response.headers, error.data));
    throw error;
  }
  if (response.status === 204 || text === '') {
    record?.success(response.status, requestIdOf(response.headers, null));
    return undefined as T;
  }
  const parsed = parseJson(text);
  // A success whose body cannot be read would hand the caller nothing while claiming it worked.
  if (!parsed.ok) {
    record?.errorAnswer(response.status, 'error', requestIdOf(response.headers, null));
    throw new ServiceError(response.status, 'error', UNREADABLE_ERROR_MESSAGE, {});
  }
  record?.success(response.status, requestIdOf(response.headers, parsed.value));
  return parsed.value as T;
}

/** The raw answer of a service path (for downloads); same token, headers and failures as above. */
export function serviceFetch(path: string, init: RequestInit = {}): Promise<Response> {
  return send(path, init, null);
}

type Extra = Omit<RequestInit, 'method' | 'body'>;

const json = (value: unknown): string | undefined => (value === undefined ? undefined : JSON.stringify(value));

export const serviceGet = <T>(path: string, init: Extra = {}): Promise<T> => serviceRequest<T>(path, { ...init, method: 'GET' });

/** POST with `value` as the JSON body (no body when it is undefined). */
export const servicePost = <T>(path: string, value?: unknown, init: Extra = {}): Promise<T> =>
  serviceRequest<T>(path, { ...init, method: 'POST', body: json(value) });

export const servicePut = <T>(path: string, value: unknown, init: Extra = {}): Promise<T> =>
  serviceRequest<T>(path, { ...init, method: 'PUT', body: json(value) });

export const servicePatch = <T>(path: string, value: unknown, init: Extra = {}): Promise<T> =>
  serviceRequest<T>(path, { ...init, method: 'PATCH', body: json(value) });

export const serviceDelete = <T>(path: string, init: Extra = {}): Promise<T> => serviceRequest<T>(path, { ...init, method: 'DELETE' });
