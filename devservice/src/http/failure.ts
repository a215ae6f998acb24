/**
 * The one error shape of the API: HTTP status, a code the client knows, and a whole sentence
 * that the client shows as is. Expected failures travel as values; handlers send them.
 */
import type { FastifyReply, FastifyRequest } from 'fastify';

export type ErrorCode =
  | 'unauthorized'
  | 'signed_out'
  | 'forbidden'
  | 'not_found'
  | 'bad_request'
  | 'team_full'
  | 'conflict'
  | 'internal'
  | 'rate_limited'
  // The relay code screen tells these apart (see routes/auth.ts).
  | 'relay_not_found'
  | 'relay_code_wrong'
  | 'relay_code_expired'
  | 'relay_code_used';

export interface Failure {
  status: number;
  code: ErrorCode;
  message: string;
}

export type Result<T> = { ok: true; value: T } | { ok: false; failure: Failure };

export const ok = <T>(value: T): Result<T> => ({ ok: true, value });
export const failed = (status: number, code: ErrorCode, message: string): { ok: false; failure: Failure } => ({
  ok: false,
  failure: { status, code, message },
});

export const notFound = (message: string) => failed(404, 'not_found', message);
export const forbidden = (message: string) => failed(403, 'forbidden', message);
export const badRequest = (message: string) => failed(400, 'bad_request', message);
export const conflict = (message: string) => failed(409, 'conflict', message);

export function sendFailure(request: FastifyRequest, reply: FastifyReply, failure: Failure): FastifyReply {
  return reply.code(failure.status).type('application/json').send({
    code: failure.code,
    message: failure.message,
    request_id: request.id,
  });
}

/** Sends the failure of a result, or the value through `send`. */
export function answer<T>(request: FastifyRequest, reply: FastifyReply, result: Result<T>, status = 200): FastifyReply {
  if (!result.ok) return sendFailure(request, reply, result.failure);
  return reply.code(status).send(result.value);
}
