/**
 * The email-link relay: a link opened in a browser that did not ask for it is handed to the
 * service under the relay nonce the link carries, and the browser shows a 6-digit code; typing
 * that code where the link was asked for (which knows the nonce) takes the link back. A code
 * lives 30 minutes and works once.
 *
 * Only a hash of the nonce is stored, and the link is sealed under the nonce and the code, so
 * the database alone gives no link away. Wrong codes are not counted: a guess needs the nonce,
 * 128 random bits that only the asking browser and the email hold.
 */
import { createHash, randomInt } from 'node:crypto';
import type { Db } from '../db/database.js';
import { failed, ok, type Result } from '../http/failure.js';
import { open, seal } from './sealedText.js';

export const RELAY_CODE_LIFETIME_MS = 30 * 60 * 1000;
/** Rows this long past their expiry are dropped; until then a late try still hears "expired". */
const KEEP_EXPIRED_MS = 24 * 60 * 60 * 1000;

const CODE = /^([0-9]{3})[ -]?([0-9]{3})$/;

export const RELAY_MESSAGES = {
  notFound: 'No sign-in link was opened for this request yet. Open the link from your email, then type the code it shows.',
  wrong: 'That code is not right. Check the code shown where you opened the link and try again.',
  expired: 'That code has expired. Ask for a new sign-in link.',
  used: 'That code was already used. Ask for a new sign-in link.',
} as const;

interface RelayRow {
  sealed_link: string | null;
  expires_at: number;
  taken_at: number | null;
}

const hashOf = (nonce: string): string => createHash('sha256').update(nonce).digest('hex');
const secretOf = (nonce: string, code: string): string => `${nonce}:${code}`;

/** A code as typed ("123456", "123 456" or "123-456") in its stored form, or null. */
export function normaliseCode(typed: string): string | null {
  const match = CODE.exec(typed.trim());
  return match ? `${match[1]}${match[2]}` : null;
}

export class RelayStore {
  constructor(
    private readonly db: Db,
    private readonly now: () => number = Date.now,
  ) {}

  /**
   * Keeps the link for the nonce and answers its new code. Handing the same nonce again before
   * its code was taken replaces the earlier code (the newest one shown is the one that works);
   * after it was taken the relay is spent.
   */
  hand(nonce: string, link: string): Result<string> {
    const now = this.now();
    return this.db.transaction((): Result<string> => {
      this.db.prepare('DELETE FROM sign_in_relays WHERE expires_at < ?').run(now - KEEP_EXPIRED_MS);
      const row = this.db.prepare('SELECT taken_at FROM sign_in_relays WHERE nonce_hash = ?').get(hashOf(nonce)) as Pick<RelayRow, 'taken_at'> | undefined;
      if (row?.taken_at != null) return failed(410, 'relay_code_used', 'That sign-in link was already used. Ask for a new one.');
      const code = String(randomInt(0, 1_000_000)).padStart(6, '0');
      this.db
        .prepare(
          `INSERT INTO sign_in_relays (nonce_hash, sealed_link, expires_at, taken_at, created_at) VALUES (?, ?, ?, NULL, ?)
           ON CONFLICT (nonce_hash) DO UPDATE SET sealed_link = excluded.sealed_link, expires_at = excluded.expires_at, created_at = excluded.created_at`,
        )
        .run(hashOf(nonce), seal(link, secretOf(nonce, code)), now + RELAY_CODE_LIFETIME_MS, now);
      return ok(code);
    })();
  }

  /** The link the code stands for; the relay is spent once it was answered. */
  take(nonce: string, typedCode: string): Result<string> {
    const now = this.now();
    return this.db.transaction((): Result<string> => {
      const row = this.db.prepare('SELECT sealed_link, expires_at, taken_at FROM sign_in_relays WHERE nonce_hash = ?').get(hashOf(nonce)) as RelayRow | undefined;
      if (!row) return failed(404, 'relay_not_found', RELAY_MESSAGES.notFound);
      if (row.taken_at !== null || row.sealed_link === null) return failed(410, 'relay_code_used', RELAY_MESSAGES.used);
      if (now >= row.expires_at) return failed(410, 'relay_code_expired', RELAY_MESSAGES.expired);
      const code = normaliseCode(typedCode);
      const link = code === null ? null : open(row.sealed_link, secretOf(nonce, code));
      if (link === null) return failed(400, 'relay_code_wrong', RELAY_MESSAGES.wrong);
      this.db.prepare('UPDATE sign_in_relays SET sealed_link = NULL, taken_at = ? WHERE nonce_hash = ?').run(now, hashOf(nonce));
      return ok(link);
    })();
  }
}
