/**
 * Tells the service that the user is active at this device: at start, when the window gains
 * focus, when the page becomes visible while focused, and on input at least a minute after the
 * last report. Reports only leave a visible, focused page, one at a time and at most one per
 * 5 seconds; the desktop window's own focus event skips that pause.
 */
import { browserTimers, type Timers } from './timers';

export const REPORT_PAUSE_MS = 5_000;
export const INPUT_REPORT_GAP_MS = 60_000;
export const AVAILABILITY_EVENT = 'moxlin.availability';

export interface ActivityReportOptions {
  userId: string;
  /** `POST /me/availability/active`; the answer may carry `availability`. */
  report(userId: string, signal: AbortSignal): Promise<{ availability?: unknown } | undefined | null>;
  timers?: Timers;
  /** Whether the page is visible and its window focused right now. */
  attentive?(): boolean;
  /** The desktop window's focus-gained event (desktop mode); returns the unsubscribe. */
  onDesktopFocus?(gained: () => void): () => void;
  target?: Window;
}

const pageAttentive = (): boolean => document.visibilityState === 'visible' && document.hasFocus();

export function startActivityReports(options: ActivityReportOptions): () => void {
  const timers = options.timers ?? browserTimers;
  const attentive = options.attentive ?? pageAttentive;
  const target = options.target ?? window;
  const abort = new AbortController();
  let inFlight = false;
  let lastReport = -Infinity;

  const report = (force: boolean) => {
    if (abort.signal.aborted || inFlight) return;
    const now = timers.now();
    if (!force && (!attentive() || now - lastReport < REPORT_PAUSE_MS)) return;
    inFlight = true;
    lastReport = now;
    options.report(options.userId, abort.signal).then(
      (answer) => {
        inFlight = false;
        if (abort.signal.aborted || !answer || !('availability' in answer)) return;
        target.dispatchEvent(new CustomEvent(AVAILABILITY_EVENT, { detail: { account: options.userId, availability: answer.availability } }));
      },
      () => {
        inFlight = false;
        // A failed report must not hold back the next chance to make one.
        lastReport = -Infinity;
      },
    );
  };

  const onFocus = () => report(false);
  const onVisibility = () => {
    if (target.document.visibilityState === 'visible') report(false);
  };
  const onInput = (event: Event) => {
    if (event.isTrusted && timers.now() - lastReport >= INPUT_REPORT_GAP_MS) report(false);
  };
  target.addEventListener('focus', onFocus);
  target.document.addEventListener('visibilitychange', onVisibility);
  target.addEventListener('pointerdown', onInput, true);
  target.addEventListener('keydown', onInput, true);
  const stopDesktopFocus = options.onDesktopFocus?.(() => report(true));
  report(false);

  return () => {
    abort.abort();
    target.removeEventListener('focus', onFocus);
    target.document.removeEventListener('visibilitychange', onVisibility);
    target.removeEventListener('pointerdown', onInput, true);
    target.removeEventListener('keydown', onInput, true);
    stopDesktopFocus?.();
  };
}
