/**
 * The diagnostic trail: recent request outcomes of the signed-in user, kept in memory for the
 * feedback panel. It forgets other users and anything older than 15 minutes.
 */
import { sameScreen, type ScreenContext } from './screenContext';

export interface DiagnosticEvent {
  /** ISO time the event was recorded. */
  at: string;
  source: string;
  operation: string;
  outcome: string;
  status?: number;
  code?: string;
  request_id?: string;
  elapsed_ms?: number;
  retry_count?: number;
  size_bucket?: string;
}

export interface TrailEntry {
  uid: string;
  screen: ScreenContext;
  /** Time added, ms since the epoch. */
  added: number;
  event: DiagnosticEvent;
}

export const TRAIL_LIMIT = 60;
export const TRAIL_AGE_MS = 900_000;
export const REPORT_EVENT_LIMIT = 10;

export interface ReportSelection {
  uid: string;
  screen: ScreenContext;
  /** When the report was started; events before it are left out. */
  since?: number;
}

export class DiagnosticTrail {
  #entries: TrailEntry[] = [];
  readonly #now: () => number;

  constructor(now: () => number = Date.now) {
    this.#now = now;
  }

  add(uid: string, screen: ScreenContext, event: Omit<DiagnosticEvent, 'at'>): void {
    const now = this.#now();
    const kept = this.#entries.filter((entry) => entry.uid === uid && now - entry.added <= TRAIL_AGE_MS);
    this.#entries = [...kept.slice(-(TRAIL_LIMIT - 1)), { uid, screen, added: now, event: { at: new Date(now).toISOString(), ...event } }];
  }

  entries(): readonly TrailEntry[] {
    return this.#entries;
  }

  /** The events a feedback report made now on `screen` carries: the last 10 that belong to it. */
  eventsForReport({ uid, screen, since }: ReportSelection): DiagnosticEvent[] {
    const from = Math.max(this.#now() - TRAIL_AGE_MS, since ?? -Infinity);
    return this.#entries
      .filter((entry) => entry.uid === uid && entry.added >= from && sameScreen(entry.screen, screen))
      .slice(-REPORT_EVENT_LIMIT)
      .map((entry) => entry.event);
  }

  clear(): void {
    this.#entries = [];
  }
}

/** The page's one trail. */
export const diagnosticTrail = new DiagnosticTrail();
