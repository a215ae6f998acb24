/**
 * What the diagnostic trail learns from service calls: which operation a path is, and how each
 * call ended. Only failures (and the outcome of file uploads' preparing and finishing) are worth
 * keeping; the feedback calls themselves are left out so that a report does not describe itself.
 */
import { signedInUid } from '../sessionAccess';
import { uuidOrNull } from '../ids';
import { currentScreenContext, type ScreenContext } from './screenContext';
import { diagnosticTrail, type DiagnosticEvent, type DiagnosticTrail } from './trail';

export const KNOWN_CODES = new Set([
  'unauthorized', 'signed_out', 'forbidden', 'not_for_tokens', 'read_only_token', 'not_found', 'bad_request', 'team_full',
  'read_only', 'account_suspended', 'suspended', 'conflict', 'internal', 'rate_limited', 'owns_projects', 'offline',
  'timeout', 'cancelled', 'network', 'error', 'other',
]);

/** A code as the trail records it: one the client knows, else `other`. */
export const recordedCode = (code: string): string => (KNOWN_CODES.has(code) ? code : 'other');

export const MAX_ELAPSED_MS = 3_600_000;

/** Whole milliseconds from `start` to `end`, within 0 to one hour. */
export function elapsedMs(start: number, end: number): number {
  const elapsed = Math.round(end - start);
  return Number.isFinite(elapsed) ? Math.min(MAX_ELAPSED_MS, Math.max(0, elapsed)) : 0;
}

export interface Operation {
  operation: string;
  source: string;
}

const withoutQuery = (path: string): string => path.split(/[?#]/, 1)[0] ?? '';

/** Calls the trail leaves out: the panel's own reads and the feedback service. */
export function isRecordedPath(path: string): boolean {
  const bare = withoutQuery(path);
  return bare !== '/admin/me' && !bare.startsWith('/feedback') && !bare.startsWith('/admin/feedback');
}

export function operationOf(path: string, method: string): Operation {
  const bare = withoutQuery(path);
  const verb = method.toUpperCase();
  const api = (operation: string): Operation => ({ operation, source: 'api' });
  if (bare.includes('/feedback/reviewers/')) return { operation: 'bot_draft', source: 'review' };
  if (bare.endsWith('/messages')) return api(verb === 'POST' ? 'chat_send' : 'chat_load');
  if (/\/tasks(\/|$)/.test(bare)) return api(verb === 'GET' ? 'task_load' : 'task_save');
  if (bare.endsWith('/uploads')) return api('file_prepare');
  if (/\/(file|files|uploads)\/[^/]+\/finish$/.test(bare)) return api('file_finalize');
  return api('api_request');
}

/** The request id of an answer: the `X-Request-Id` header, else the body's `request_id`, as a UUID. */
export function requestIdOf(headers: Headers | null, body: unknown): string | null {
  const fromHeader = uuidOrNull(headers?.get('X-Request-Id'));
  if (fromHeader) return fromHeader;
  return body && typeof body === 'object' ? uuidOrNull((body as { request_id?: unknown }).request_id) : null;
}

export type NetworkFailure = 'timeout' | 'offline' | 'network';

/** Why a request that got no answer failed: a time-out, the browser being offline, or anything else. */
export function networkFailureOf(abortReason: unknown): NetworkFailure {
  if (abortReason instanceof DOMException && abortReason.name === 'TimeoutError') return 'timeout';
  return typeof navigator !== 'undefined' && navigator.onLine === false ? 'offline' : 'network';
}

const NETWORK_OUTCOMES: Record<NetworkFailure, Pick<DiagnosticEvent, 'outcome' | 'code'>> = {
  timeout: { outcome: 'timeout', code: 'timeout' },
  offline: { outcome: 'offline', code: 'offline' },
  network: { outcome: 'failed', code: 'network' },
};

export interface CallRecord {
  noAnswer(failure: NetworkFailure): void;
  errorAnswer(status: number, code: string, requestId: string | null): void;
  success(status: number, requestId: string | null): void;
}

export interface CallRecordDeps {
  trail?: DiagnosticTrail;
  now?: () => number;
  uid?: () => string | null;
  screen?: () => ScreenContext;
}

/**
 * Starts recording one call; null when nobody is signed in or the path is left out. Outcomes are
 * kept only while the same user is still signed in.
 */
export function startCallRecord(path: string, method: string, deps: CallRecordDeps = {}): CallRecord | null {
  const { trail = diagnosticTrail, now = Date.now, uid = signedInUid, screen = currentScreenContext } = deps;
  const user = uid();
  if (!user || !isRecordedPath(path)) return null;
  const context = screen();
  const started = now();
  const { operation, source } = operationOf(path, method);
  const add = (fields: Partial<DiagnosticEvent> & { outcome: string }): void => {
    if (uid() !== user) return;
    const event: Omit<DiagnosticEvent, 'at'> = { source, operation, elapsed_ms: elapsedMs(started, now()), ...fields };
    trail.add(user, context, event);
  };
  const requestId = (id: string | null) => (id ? { request_id: id } : {});
  return {
    noAnswer: (failure) => add(NETWORK_OUTCOMES[failure]),
    errorAnswer: (status, code, id) => {
      if (code !== 'signed_out') add({ outcome: 'failed', status, code: recordedCode(code), ...requestId(id) });
    },
    success: (status, id) => {
      if (operation === 'file_prepare' || operation === 'file_finalize') add({ outcome: 'succeeded', status, ...requestId(id) });
    },
  };
}
