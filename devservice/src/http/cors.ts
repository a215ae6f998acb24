/**
 * Cross-origin access to the API for pages served from other origins: the desktop host's asset
 * origins and any configured extra. The web app served by the devservice itself is same-origin.
 */
import type { FastifyReply, FastifyRequest } from 'fastify';

const ALLOWED_HEADERS = 'Authorization, Content-Type, X-Time-Zone';
const ALLOWED_METHODS = 'GET, POST, PUT, PATCH, DELETE';

/** Adds the CORS headers; answers a preflight itself. Returns true when it answered. */
export function applyCors(allowed: ReadonlySet<string>, request: FastifyRequest, reply: FastifyReply): boolean {
  if (!request.url.startsWith('/api/')) return false;
  const origin = request.headers.origin;
  reply.header('Vary', 'Origin');
  const permitted = typeof origin === 'string' && allowed.has(origin);
  if (permitted) {
    reply.header('Access-Control-Allow-Origin', origin);
    reply.header('Access-Control-Expose-Headers', 'X-Request-Id');
  }
  if (request.method !== 'OPTIONS' || !request.headers['access-control-request-method']) return false;
  if (permitted) {
    reply.header('Access-Control-Allow-Methods', ALLOWED_METHODS);
    reply.header('Access-Control-Allow-Headers', ALLOWED_HEADERS);
    reply.header('Access-Control-Max-Age', '600');
  }
  void reply.code(204).send();
  return true;
}
