/** The signed-in user's own record as the client sees it, and the changes the user makes to it. */
import { nowIso, type Db } from '../db/database.js';
import { userById, type UserRow } from '../identity/users.js';
import { busOf } from '../realtime/bus.js';

/** Someone not active for this long shows as away; their next report makes them active again. */
export const AWAY_AFTER_MS = 5 * 60 * 1000;

export function meRecord(user: UserRow) {
  return {
    id: user.id,
    name: user.name,
    email: user.email,
    avatar_url: user.avatar_url,
    product_news: user.product_news === null ? null : user.product_news === 1,
    product_news_choice_pending: user.product_news === null,
    created_at: user.created_at,
  };
}

export interface ProfileChange {
  product_news?: boolean;
  /** Already trimmed and not blank. */
  name?: string;
}

/** Applies the change in one transaction and answers the record after it. */
export function updateProfile(db: Db, userId: string, change: ProfileChange): ReturnType<typeof meRecord> {
  db.transaction(() => {
    if (change.product_news !== undefined) db.prepare('UPDATE users SET product_news = ? WHERE id = ?').run(change.product_news ? 1 : 0, userId);
    if (change.name !== undefined) db.prepare('UPDATE users SET name = ? WHERE id = ?').run(change.name, userId);
  })();
  return meRecord(userById(db, userId)!);
}

/** Tokens of sign-ins before this moment stop working. */
export function recordSignOut(db: Db, userId: string, at = Date.now()): void {
  db.prepare('UPDATE users SET signed_out_at = ? WHERE id = ?').run(at, userId);
  // Realtime sockets of the ended sign-ins close now, not when they next ask for something.
  busOf(db).announceSignOut({ userId, at });
}

/**
 * Notes the user active now. The answer names the availability only when it changed (the user
 * was away), so clients reload their views then.
 */
export function recordActivity(db: Db, user: UserRow): { availability?: 'active'; last_active_at: string } {
  const before = user.last_active_at ? Date.parse(user.last_active_at) : 0;
  const now = nowIso();
  db.prepare('UPDATE users SET last_active_at = ? WHERE id = ?').run(now, user.id);
  const changed = Date.now() - before > AWAY_AFTER_MS;
  return changed ? { availability: 'active', last_active_at: now } : { last_active_at: now };
}

/** Where a new user came from (the client's arrival record), kept as it was sent. */
export function recordArrival(db: Db, userId: string, record: unknown): void {
  db.prepare('INSERT INTO arrivals (user_id, record, created_at) VALUES (?, ?, ?)').run(userId, JSON.stringify(record), nowIso());
}
