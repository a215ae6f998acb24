/**
 * Mobile hand-off approvals: the signed-in browser approves the mobile app's challenge with the
 * account's refresh token, which waits here for the app that holds the challenge's verifier.
 * The token is sealed under the challenge and the row found by the challenge's hash, so the
 * file alone gives no token away. Approvals are short-lived and a challenge is approved once.
 */
import { createHash } from 'node:crypto';
import type { Db } from '../db/database.js';
import { conflict, ok, type Result } from '../http/failure.js';
import { seal } from './sealedText.js';

export const MOBILE_APPROVAL_LIFETIME_MS = 10 * 60 * 1000;

export const challengeHash = (challenge: string): string => createHash('sha256').update(challenge).digest('hex');

export interface MobileApproval {
  challenge: string;
  userId: string;
  refreshToken: string;
  apiKey: string;
}

export function storeMobileApproval(db: Db, approval: MobileApproval, now = Date.now()): Result<void> {
  return db.transaction((): Result<void> => {
    db.prepare('DELETE FROM mobile_approvals WHERE expires_at <= ?').run(now);
    const stored = db
      .prepare(
        `INSERT OR IGNORE INTO mobile_approvals (challenge_hash, user_id, sealed_refresh_token, api_key, expires_at, created_at)
         VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(challengeHash(approval.challenge), approval.userId, seal(approval.refreshToken, approval.challenge), approval.apiKey, now + MOBILE_APPROVAL_LIFETIME_MS, now);
    return stored.changes === 1 ? ok(undefined) : conflict('This mobile sign-in was already approved. Start again in the mobile app.');
  })();
}
