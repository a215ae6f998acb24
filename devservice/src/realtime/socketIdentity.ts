/**
 * The `auth` message's token check: the same rules as the REST bearer check (an emulator token
 * of this project, not expired, from a sign-in the user has not ended since). The claims go with
 * the user: a socket lives only as long as its sign-in and its token.
 */
import type { Db } from '../db/database.js';
import { failed, ok, type Result } from '../http/failure.js';
import { checkIdToken, type TokenClaims } from '../identity/idToken.js';
import { signInEnded, userForClaims, type UserRow } from '../identity/users.js';
import type { Settings } from '../settings.js';

export interface SocketIdentity {
  user: UserRow;
  claims: TokenClaims;
}

export function userForToken(db: Db, settings: Pick<Settings, 'projectId' | 'authMode'>, token: string): Result<SocketIdentity> {
  const check = checkIdToken(token, { projectId: settings.projectId, mode: settings.authMode, nowSeconds: Date.now() / 1000 });
  if (!check.ok) return failed(401, 'unauthorized', check.message);
  const user = db.transaction(() => userForClaims(db, check.claims))();
  if (signInEnded(user, check.claims)) return failed(401, 'signed_out', 'You signed out of this account. Sign in again.');
  return ok({ user, claims: check.claims });
}
