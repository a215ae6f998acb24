/** The one error every service call rejects with. */
export class ServiceError extends Error {
  /** HTTP status; 0 when the service could not be reached. */
  readonly status: number;
  readonly code: string;
  /** The whole error body, or an empty object. */
  readonly data: Record<string, unknown>;

  constructor(status: number, code: string, message: string, data: Record<string, unknown> = {}) {
    super(message);
    this.name = 'ServiceError';
    this.status = status;
    this.code = code;
    this.data = data;
  }
}

export const UNREACHABLE_MESSAGE = "We couldn't reach Moxlin. Check your connection and try again.";
export const UNREADABLE_ERROR_MESSAGE = 'Something went wrong. Try again in a moment.';

export const isServiceError = (error: unknown): error is ServiceError => error instanceof ServiceError;

/** The service could not be reached at all. */
export const unreachable = (): ServiceError => new ServiceError(0, 'offline', UNREACHABLE_MESSAGE);

/** Any failure as a service error: one that is not becomes status 0, code `error`. */
export function toServiceError(error: unknown): ServiceError {
  return isServiceError(error) ? error : new ServiceError(0, 'error', UNREADABLE_ERROR_MESSAGE);
}

/** Errors the service may clear up by itself: anything unknown, unreachable, or its own fault. */
export function isWorthRetrying(error: unknown): boolean {
  return !isServiceError(error) || error.status === 0 || error.status >= 500;
}

/** True for the rejection of a call whose abort signal fired (the caller's own cancel or time-out). */
export function isAbort(error: unknown): boolean {
  return error instanceof DOMException && (error.name === 'AbortError' || error.name === 'TimeoutError');
}

/** The error an upload or a cancelled step rejects with. */
export const cancelled = (): DOMException => new DOMException('Cancelled', 'AbortError');
