/**
 * When the media watchdog restarts a capture track. A track seen muted or ended for 2 seconds is
 * restarted once; while the trouble lasts, or comes back within 10 seconds of quiet, it is not
 * restarted again, so a device that keeps failing is not reopened in a loop.
 */
export const TROUBLE_GRACE_MS = 2000;
export const QUIET_RESET_MS = 10_000;

export class TroubleSpell {
  /** A restart happened in this spell. */
  handled = false;
  private troubled: string | null = null;
  private since = 0;
  private quietSince: number | null = null;

  /**
   * One watchdog look at `now`: `troubled` names the track in trouble, or null when none is.
   * True when the recovery step should run.
   */
  observe(now: number, troubled: string | null): boolean {
    if (troubled === null) {
      this.troubled = null;
      if (this.quietSince === null) this.quietSince = now;
      else if (now - this.quietSince >= QUIET_RESET_MS) this.handled = false;
      return false;
    }
    this.quietSince = null;
    if (troubled !== this.troubled) {
      this.troubled = troubled;
      this.since = now;
    }
    return !this.handled && now - this.since >= TROUBLE_GRACE_MS;
  }
}
