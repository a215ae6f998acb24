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
