/** The service's own user records, keyed by a random UUID and found by the identity uid. */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import type { TokenClaims } from './idToken.js';

export interface UserRow {
  id: string;
  uid: string;
  email: string;
  name: string;
  avatar_url: string | null;
  product_news: number | null;
  signed_out_at: number | null;
  last_active_at: string | null;
  created_at: string;
}

export function nameFromClaims(claims: Pick<TokenClaims, 'name' | 'email'>): string {
  if (claims.name) return claims.name.slice(0, 200);
  const local = claims.email?.split('@')[0];
  return local ? local.slice(0, 200) : 'Moxlin user';
}

export function userByUid(db: Db, uid: string): UserRow | undefined {
  return db.prepare('SELECT * FROM users WHERE uid = ?').get(uid) as UserRow | undefined;
}

export function userById(db: Db, id: string): UserRow | undefined {
  return db.prepare('SELECT * FROM users WHERE id = ?').get(id) as UserRow | undefined;
}

/** The user of this uid, made from the token's claims on the first request. */
export function userForClaims(db: Db, claims: TokenClaims): UserRow {
  const existing = userByUid(db, claims.uid);
  if (existing) return existing;
  // INSERT OR IGNORE: two first requests of one user at the same time make one record.
  db.prepare(
    'INSERT OR IGNORE INTO users (id, uid, email, name, avatar_url, created_at) VALUES (?, ?, ?, ?, ?, ?)',
  ).run(randomUUID(), claims.uid, claims.email ?? '', nameFromClaims(claims), claims.picture, nowIso());
  return userByUid(db, claims.uid)!;
}

/** True when the token comes from a sign-in that the user has since ended. */
export function signInEnded(user: UserRow, claims: TokenClaims): boolean {
  // Token times have whole seconds: a sign-in within the second of the sign-out counts as before it.
  return user.signed_out_at !== null && claims.authTime * 1000 <= user.signed_out_at;
}
