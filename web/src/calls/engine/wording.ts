/** What the call tells the user when joining or a device fails, chosen from the error's text. */

export const JOIN_REFUSED = 'This meeting would not let you in. Go back and try again.';
export const JOIN_UNREACHABLE = 'Could not reach the meeting. Check your connection and try again.';
export const BLOCKED_DESKTOP = 'Camera or microphone access is blocked. Allow Moxlin in System Settings, then try again.';
export const BLOCKED_BROWSER = 'Your browser blocked the camera or microphone. Allow it for this site, then try again.';
export const NO_DEVICE = 'No camera or microphone was found.';
export const DID_NOT_WORK = 'That did not work. Try again.';
export const COMPANION_REFUSAL = 'This device joined without audio. Transfer the call here to use its microphone and camera.';
export const DEVICE_REFUSED = 'That device could not be used. Choose another device.';
export const DEVICE_FAILED = 'That device could not be used.';
export const MEDIA_INTERRUPTED = 'Call media was interrupted. Tap to restore sound, or turn your microphone or camera off and on.';
export const TRANSFER_FAILED = 'Microphone transfer failed. Return to the main window and transfer the call there to reconnect. ';
export const NATIVE_SCREEN_NOT_BUILT = 'Sharing your screen from the desktop app is not available in this build yet.';
export const BLUR_NOT_BUILT = 'Background blur is not available in this build yet.';
export const NOISE_FILTER_NOT_BUILT = 'The noise filter is not available in this build yet.';

/** The error's name and message together, as one text to look for words in. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name} ${error.message}`;
  if (typeof error === 'object' && error !== null) {
    const { name, message } = error as { name?: unknown; message?: unknown };
    return `${String(name ?? '')} ${String(message ?? '')}`;
  }
  return String(error);
}

export function joinErrorMessage(error: unknown): string {
  return /401|unauthor|token/i.test(errorText(error)) ? JOIN_REFUSED : JOIN_UNREACHABLE;
}

export function mediaErrorMessage(error: unknown, desktop: boolean): string {
  const text = errorText(error);
  if (/permission|denied|NotAllowed/i.test(text)) return desktop ? BLOCKED_DESKTOP : BLOCKED_BROWSER;
  if (/NotFound|Requested device not found/i.test(text)) return NO_DEVICE;
  return DID_NOT_WORK;
}

/** The user closed the screen picker or said no in it: nothing to report. */
export function isCancelledShare(error: unknown): boolean {
  const text = errorText(error);
  return /cancel|AbortError/i.test(text) || /NotAllowedError.*picker/is.test(text);
}
