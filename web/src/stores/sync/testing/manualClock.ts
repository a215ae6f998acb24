/** Timers that move only when a test advances them, so every trigger happens when the test says. */
import type { TimerId, Timers } from '../../../realtime/timers';

interface Entry {
  at: number;
  run: () => void;
  every: number | null;
}

export class ManualClock implements Timers {
  private time = 1_700_000_000_000;
  private next = 1;
  private readonly entries = new Map<number, Entry>();

  now = (): number => this.time;

  setTimeout = (run: () => void, ms: number): TimerId => this.add(run, ms, null);
  setInterval = (run: () => void, ms: number): TimerId => this.add(run, ms, ms);
  clearTimeout = (id: TimerId | undefined): void => void this.entries.delete(id as unknown as number);
  clearInterval = (id: TimerId | undefined): void => void this.entries.delete(id as unknown as number);

  /** Moves the clock, running each timer that falls due in time order. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const due = [...this.entries].filter(([, e]) => e.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      const [id, entry] = due;
      this.time = Math.max(this.time, entry.at);
      if (entry.every === null) this.entries.delete(id);
      else entry.at += entry.every;
      entry.run();
    }
    this.time = end;
  }

  private add(run: () => void, ms: number, every: number | null): TimerId {
    const id = this.next++;
    this.entries.set(id, { at: this.time + Math.max(0, ms), run, every });
    return id as unknown as TimerId;
  }
}
