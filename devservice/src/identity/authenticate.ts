/**
 * The bearer-token check in front of every API route that is not public. It leaves the
 * signed-in user on the request, or answers 401.
 */
import type { FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db/database.js';
import { sendFailure } from '../http/failure.js';
import type { Settings } from '../settings.js';
import { checkIdToken } from './idToken.js';
import { signInEnded, userForClaims, type UserRow } from './users.js';

declare module 'fastify' {
  interface FastifyRequest {
    user: UserRow | null;
  }
}

const BEARER = /^Bearer ([^\s]+)$/;

export function authenticator(db: Db, settings: Pick<Settings, 'projectId' | 'authMode'>) {
  return async function authenticate(request: FastifyRequest, reply: FastifyReply): Promise<FastifyReply | undefined> {
    const header = request.headers.authorization;
    const token = typeof header === 'string' ? BEARER.exec(header)?.[1] : undefined;
    if (!token) {
      return sendFailure(request, reply, { status: 401, code: 'unauthorized', message: 'Sign in to continue.' });
    }
    const check = checkIdToken(token, { projectId: settings.projectId, mode: settings.authMode, nowSeconds: Date.now() / 1000 });
    if (!check.ok) {
      return sendFailure(request, reply, { status: 401, code: 'unauthorized', message: check.message });
    }
    const user = db.transaction(() => userForClaims(db, check.claims))();
    if (signInEnded(user, check.claims)) {
      return sendFailure(request, reply, { status: 401, code: 'signed_out', message: 'You signed out of this account. Sign in again.' });
    }
    request.user = user;
    return undefined;
  };
}

/** The signed-in user of a route behind the authenticator. */
export function currentUser(request: FastifyRequest): UserRow {
  if (!request.user) throw new Error('A route behind the authenticator ran without a user.');
  return request.user;
}
