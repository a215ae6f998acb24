/**
 * Time limits callers put on their own calls (the client sets none): pass `timeoutSignal(...)`
 * so that the trail records a time-out rather than a cancel.
 */
export const MESSAGE_PAGE_TIMEOUT_MS = 20_000;
export const BACKGROUND_SYNC_TIMEOUT_MS = 20_000;
export const STREAM_STATUS_TIMEOUT_MS = 15_000;
export const READ_MARK_TIMEOUT_MS = 15_000;
export const TASK_SYNC_TIMEOUT_MS = 30_000;
export const FEEDBACK_TIMEOUT_MS = 30_000;

/**
 * A signal that aborts with a "TimeoutError" after `ms`, as `AbortSignal.timeout` does. The
 * desktop client's webview (Chromium 102) predates `AbortSignal.timeout` (Chromium 103), where
 * calling it threw and every call that set a limit failed before it was made.
 */
export function timeoutSignal(ms: number): AbortSignal {
  if (typeof AbortSignal.timeout === 'function') return AbortSignal.timeout(ms);
  const controller = new AbortController();
  setTimeout(() => controller.abort(new DOMException('The operation timed out.', 'TimeoutError')), ms);
  return controller.signal;
}
