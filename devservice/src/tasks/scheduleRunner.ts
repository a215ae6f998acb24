/**
 * Runs repeating-task schedules on the service's clock: once a minute, and at once whenever
 * a test moves the clock. The clock is real time plus an offset that only the test controls
 * change, so a test can step to a schedule's day without waiting for it.
 */
import type { Db } from '../db/database.js';
import { inTransaction } from '../chat/transaction.js';
import { busOf } from '../realtime/bus.js';
import type { TriggerListener } from './routes.js';
import { dueSchedules, makeScheduledTask, markMade } from './schedules.js';

const RUN_EVERY_MS = 60_000;

export class ScheduleRunner {
  private offsetMs = 0;
  private timer: NodeJS.Timeout | null = null;

  constructor(
    private readonly db: Db,
    private readonly onTriggers: TriggerListener,
  ) {}

  now(): Date {
    return new Date(Date.now() + this.offsetMs);
  }

  /** Sets the clock to `at` (null: real time again). */
  setNow(at: Date | null): void {
    this.offsetMs = at === null ? 0 : at.getTime() - Date.now();
  }

  /** Makes every due schedule's task; answers the ids of the tasks made. */
  runDue(): string[] {
    const now = this.now();
    const made: string[] = [];
    for (const schedule of dueSchedules(this.db, now)) {
      const result = inTransaction(this.db, () => makeScheduledTask(this.db, schedule, now));
      if (!result.ok) {
        // Not made (its area or people changed): today is done for it all the same.
        markMade(this.db, schedule, now);
        console.error(`Repeating task ${schedule.id} could not make today's task: ${result.failure.message}`);
        continue;
      }
      busOf(this.db).publish(...result.value.deliveries);
      this.onTriggers(result.value.triggers);
      made.push(result.value.value.task.id);
    }
    return made;
  }

  start(): void {
    this.stop();
    this.timer = setInterval(() => {
      try {
        this.runDue();
      } catch (error) {
        console.error('Repeating tasks could not run; trying again in a minute.', error);
      }
    }, RUN_EVERY_MS);
    this.timer.unref();
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }
}
