import { describe, expect, it } from 'vitest';
import { nextDue } from './calendar.js';

describe('the next due date of a task that repeats once done', () => {
  it.each([
    ['daily', '2026-12-31T17:00:00.000Z', '2027-01-01T17:00:00.000Z'],
    ['weekdays', '2026-12-18T17:00:00.000Z', '2026-12-21T17:00:00.000Z'], // Friday → Monday
    ['weekdays', '2026-12-19T17:00:00.000Z', '2026-12-21T17:00:00.000Z'], // Saturday → Monday
    ['weekdays', '2026-12-15T17:00:00.000Z', '2026-12-16T17:00:00.000Z'],
    ['weekly', '2026-12-29T17:00:00.000Z', '2027-01-05T17:00:00.000Z'],
    ['fortnightly', '2026-02-20T17:00:00.000Z', '2026-03-06T17:00:00.000Z'],
    ['monthly', '2026-01-31T17:00:00.000Z', '2026-02-28T17:00:00.000Z'],
    ['monthly', '2028-01-31T17:00:00.000Z', '2028-02-29T17:00:00.000Z'], // a leap year
    ['monthly', '2026-12-15T17:00:00.000Z', '2027-01-15T17:00:00.000Z'],
    ['monthly', '2026-03-31T09:30:00.000Z', '2026-04-30T09:30:00.000Z'],
  ] as const)('%s from %s is %s', (kind, from, next) => {
    expect(nextDue(kind, new Date(from)).toISOString()).toBe(next);
  });
});
