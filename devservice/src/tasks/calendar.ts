/**
 * Date steps for tasks that come back: the next due date of a task that repeats once done.
 * Calendar steps work in UTC, so a task due at 17:00 keeps that clock time from one to the next.
 */
import type { Repeat } from './records.js';

const DAY_MS = 86_400_000;

/** The due date after `from` for a task of the given repeat kind. */
export function nextDue(kind: Repeat, from: Date): Date {
  switch (kind) {
    case 'daily':
      return new Date(from.getTime() + DAY_MS);
    case 'weekdays': {
      let next = new Date(from.getTime() + DAY_MS);
      while (next.getUTCDay() === 0 || next.getUTCDay() === 6) next = new Date(next.getTime() + DAY_MS);
      return next;
    }
    case 'weekly':
      return new Date(from.getTime() + 7 * DAY_MS);
    case 'fortnightly':
      return new Date(from.getTime() + 14 * DAY_MS);
    case 'monthly': {
      // The same day next month, or that month's last day when it is shorter (31 January → 28 or 29 February).
      const next = new Date(from);
      next.setUTCDate(1);
      next.setUTCMonth(next.getUTCMonth() + 1);
      const lastDay = new Date(Date.UTC(next.getUTCFullYear(), next.getUTCMonth() + 1, 0)).getUTCDate();
      next.setUTCDate(Math.min(from.getUTCDate(), lastDay));
      return next;
    }
  }
}
