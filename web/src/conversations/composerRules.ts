/** What the composer may send, decided apart from the screen. */
import type { Attachment } from '../stores';
import type { AttachmentItem } from '../service/attachments/attachmentQueue';
import { kindOfMime } from './AttachmentView';

export const WAIT_FOR_UPLOADS = 'Wait for your files to finish uploading.';
export const REMOVE_FAILED_UPLOADS = 'Remove or retry the files that failed to upload.';

/** The longest body the service stores; a longer one would be refused and sit unsent. */
export const MAX_MESSAGE_CHARS = 20_000;

/** Characters as the service counts them: one for each code point, also for emoji. */
const charactersIn = (text: string): number => [...text].length;

export const tooLongSentence = (length: number): string =>
  `This message is ${length.toLocaleString('en-US')} characters long. A message can have at most ${MAX_MESSAGE_CHARS.toLocaleString('en-US')}: shorten it or send it in parts.`;

export type SendCheck = { ok: true; body: string; attachments: Attachment[] } | { ok: false; reason: string | null };

/**
 * The message to send from the composer's text and files: nothing when both are empty; a
 * sentence when the text is longer than the service takes, or while files are still uploading
 * or failed; else the trimmed text and the uploaded files' records.
 */
export function checkSend(text: string, items: readonly AttachmentItem<File>[]): SendCheck {
  const body = text.trim();
  if (body === '' && items.length === 0) return { ok: false, reason: null };
  const length = charactersIn(body);
  if (length > MAX_MESSAGE_CHARS) return { ok: false, reason: tooLongSentence(length) };
  if (items.some((i) => i.state === 'error')) return { ok: false, reason: REMOVE_FAILED_UPLOADS };
  if (items.some((i) => i.state !== 'done' || !i.attachmentId)) return { ok: false, reason: WAIT_FOR_UPLOADS };
  const attachments = items.map((i) => {
    const mime = i.file.type || 'application/octet-stream';
    return { id: i.attachmentId!, kind: kindOfMime(mime), name: i.file.name, mime, bytes: i.file.size, url: null, thumb_url: null };
  });
  return { ok: true, body, attachments };
}
