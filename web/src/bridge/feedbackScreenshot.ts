/**
 * The screenshot of a feedback report: in desktop mode the host captures the window; an answer
 * that is late, empty, tiny or oversized counts as unavailable and the page renders itself.
 */
import { captureFeedbackScreenshot } from './commands';
import { isDesktop } from './desktop';

export const HOST_SCREENSHOT_LIMIT_MS = 3500;
export const MIN_SCREENSHOT_BYTES = 8;
export const MAX_SCREENSHOT_BYTES = 3_145_728;

const TIMED_OUT = Symbol('timed out');

function usableBytes(answer: unknown): Uint8Array | null {
  let bytes: Uint8Array | null = null;
  if (answer instanceof ArrayBuffer) bytes = new Uint8Array(answer);
  else if (ArrayBuffer.isView(answer)) bytes = new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (!bytes || bytes.byteLength < MIN_SCREENSHOT_BYTES || bytes.byteLength > MAX_SCREENSHOT_BYTES) return null;
  return bytes;
}

export interface FeedbackScreenshotDeps {
  desktop?: boolean;
  capture?: () => Promise<unknown>;
  /** The in-page rendering of the document (the feedback panel brings its own). */
  renderPage(): Promise<Blob | null>;
  limitMs?: number;
}

/** A JPEG from the host, or whatever the page's own rendering gives. */
export async function takeFeedbackScreenshot(deps: FeedbackScreenshotDeps): Promise<Blob | null> {
  const { desktop = isDesktop(), capture = captureFeedbackScreenshot, renderPage, limitMs = HOST_SCREENSHOT_LIMIT_MS } = deps;
  if (desktop) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const late = new Promise<typeof TIMED_OUT>((resolve) => {
      timer = setTimeout(() => resolve(TIMED_OUT), limitMs);
    });
    const answer = await Promise.race([capture().catch(() => null), late]);
    clearTimeout(timer);
    const bytes = answer === TIMED_OUT ? null : usableBytes(answer);
    if (bytes) return new Blob([bytes.slice()], { type: 'image/jpeg' });
  }
  return renderPage();
}
