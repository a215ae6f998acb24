/** Which files a chat message can carry, and how file sizes read to the user. */
export const MAX_FILES_PER_MESSAGE = 10;
export const MAX_FILE_BYTES = 524_288_000;
export const TOO_MANY_FILES = 'You can send up to 10 files in one message.';

const KIB = 1024;
const MIB = 1_048_576;
const GIB = 1_073_741_824;

/** "512 B", "12 KB", "4.5 MB", "230 MB", "1.2 GB". */
export function formatFileSize(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${Math.round(bytes / KIB)} KB`;
  if (bytes < 10 * MIB) return `${(bytes / MIB).toFixed(1)} MB`;
  if (bytes < GIB) return `${Math.round(bytes / MIB)} MB`;
  return `${(bytes / GIB).toFixed(1)} GB`;
}

export interface AttachmentChoice<F> {
  accepted: F[];
  /** Sentences telling the user what was left out and why. */
  refusals: string[];
}

/**
 * Sorts the files the user picked: empty and oversized ones are refused by name, and past the
 * message's 10 files (counting those already attached) the rest are dropped.
 */
export function chooseAttachments<F extends { name: string; size: number }>(files: readonly F[], alreadyAttached = 0): AttachmentChoice<F> {
  const accepted: F[] = [];
  const refusals: string[] = [];
  let dropped = false;
  for (const file of files) {
    if (file.size === 0) refusals.push(`${file.name} is empty.`);
    else if (file.size > MAX_FILE_BYTES) refusals.push(`${file.name} is ${formatFileSize(file.size)}. Files can be up to 500 MB.`);
    else if (alreadyAttached + accepted.length < MAX_FILES_PER_MESSAGE) accepted.push(file);
    else dropped = true;
  }
  if (dropped) refusals.push(TOO_MANY_FILES);
  return { accepted, refusals };
}
