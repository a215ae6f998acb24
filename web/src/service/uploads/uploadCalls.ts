/**
 * The service's side of an upload: preparing one (which answers the storage addresses and the
 * attachment id) and, where the place needs it, finishing it once the bytes are stored.
 */
import { servicePost } from '../client';
import { segment } from '../ids';
import type { MediaMetadata } from './mediaMetadata';
import { UploadError } from './resumableUpload';

/** Where a file goes. */
export type UploadTarget =
  | { kind: 'project'; project: string; scope?: string | null; folder?: string | null }
  | { kind: 'conversation'; conversation: string; voice?: { peaks: readonly number[] } }
  | { kind: 'personal' }
  | { kind: 'board'; board: string };

export interface PreparedUpload {
  upload_url: string;
  thumb_upload_url: string | null;
  attachment_id: string;
}

/** A file as uploads read it: a Blob, with a name and modification time when it is a File. */
export type UploadFile = Blob & { name?: string; lastModified?: number };

export const DEFAULT_MIME = 'application/octet-stream';
export const PASTED_PICTURE_NAME = 'Pasted picture.png';
const MALFORMED_ANSWER = 'The upload could not be prepared. Try again in a moment.';

export const uploadMime = (file: UploadFile): string => file.type || DEFAULT_MIME;

function preparePath(target: UploadTarget): string {
  switch (target.kind) {
    case 'project': {
      const query = target.scope ? `?${new URLSearchParams({ scope: target.scope })}` : '';
      return `/projects/${segment(target.project)}/files/uploads${query}`;
    }
    case 'conversation':
      return `/conversations/${segment(target.conversation)}/uploads`;
    case 'personal':
      return '/personal/uploads';
    case 'board':
      return `/boards/${segment(target.board)}/uploads`;
  }
}

function prepareBody(target: UploadTarget, file: UploadFile, meta: MediaMetadata): Record<string, unknown> {
  const name = file.name || (target.kind === 'board' ? PASTED_PICTURE_NAME : '');
  const basic = { name, mime: uploadMime(file), bytes: file.size };
  if (target.kind === 'personal') return basic;
  const media = { ...basic, width: meta.width, height: meta.height, duration_ms: meta.duration_ms, thumb_bytes: meta.thumbnail?.size ?? null };
  if (target.kind === 'conversation' && target.voice) return { ...media, voice: true, peaks: target.voice.peaks };
  return media;
}

export async function prepareUpload(target: UploadTarget, file: UploadFile, meta: MediaMetadata, signal?: AbortSignal): Promise<PreparedUpload> {
  const answer = await servicePost<Partial<PreparedUpload> | undefined>(preparePath(target), prepareBody(target, file, meta), { signal: signal ?? null });
  if (typeof answer?.upload_url !== 'string' || typeof answer.attachment_id !== 'string') throw new UploadError(MALFORMED_ANSWER);
  const thumb = answer.thumb_upload_url;
  return { upload_url: answer.upload_url, thumb_upload_url: typeof thumb === 'string' && thumb !== '' ? thumb : null, attachment_id: answer.attachment_id };
}

/** Completes the upload where the place needs it; chats and boards complete with their own use. */
export async function finishUpload(target: UploadTarget, attachmentId: string, file: UploadFile, signal?: AbortSignal): Promise<void> {
  const init = { signal: signal ?? null };
  if (target.kind === 'project') {
    const query = new URLSearchParams();
    if (target.folder) query.set('folder', target.folder);
    if (typeof file.lastModified === 'number' && Number.isFinite(file.lastModified)) query.set('modified', String(file.lastModified));
    const search = query.toString() ? `?${query}` : '';
    await servicePost(`/projects/${segment(target.project)}/files/${segment(attachmentId)}/finish${search}`, undefined, init);
  } else if (target.kind === 'personal') {
    await servicePost(`/personal/files/${segment(attachmentId)}/finish`, {}, init);
  }
}
