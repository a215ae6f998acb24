/** What an update failure report may contain: no download addresses, at most 1,200 characters. */

export const UPDATE_DETAIL_LIMIT = 1200;
export const DOWNLOAD_URL_PLACEHOLDER = '[download URL]';

// An address ends before spaces, quotes and brackets, and never on sentence punctuation.
const WEB_ADDRESS = /https?:\/\/[^\s"'<>()[\]{}]*[^\s"'<>()[\]{}.,;:!?]/gi;

/** The text of whatever an update step rejected with. */
export function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** Every http(s) address replaced by "[download URL]", then cut to 1,200 characters (not UTF-16 units). */
export function scrubUpdateFailure(detail: string): string {
  const scrubbed = detail.replace(WEB_ADDRESS, DOWNLOAD_URL_PLACEHOLDER);
  return Array.from(scrubbed).slice(0, UPDATE_DETAIL_LIMIT).join('');
}
