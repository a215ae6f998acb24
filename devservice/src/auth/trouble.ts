/** Trouble reports of the sign-in pages: failed or unusual sign-ins, kept for the team to read. */
import { nowIso, type Db } from '../db/database.js';

export interface TroubleReport {
  code: string;
  method: string;
  redirect: boolean;
  adding: boolean;
  browser: string;
}

export function recordTrouble(db: Db, report: TroubleReport): void {
  db.prepare('INSERT INTO sign_in_trouble (code, method, redirect, adding, browser, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    report.code,
    report.method,
    report.redirect ? 1 : 0,
    report.adding ? 1 : 0,
    report.browser,
    nowIso(),
  );
}
