/**
 * Time limits callers put on their own calls (the client sets none): pass
 * `AbortSignal.timeout(...)` so that the trail records a time-out rather than a cancel.
 */
export const MESSAGE_PAGE_TIMEOUT_MS = 20_000;
export const BACKGROUND_SYNC_TIMEOUT_MS = 20_000;
export const STREAM_STATUS_TIMEOUT_MS = 15_000;
export const READ_MARK_TIMEOUT_MS = 15_000;
export const TASK_SYNC_TIMEOUT_MS = 30_000;
export const FEEDBACK_TIMEOUT_MS = 30_000;
