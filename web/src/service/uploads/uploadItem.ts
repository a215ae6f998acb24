/** One file from the user's device to an attachment id: prepare, store the bytes, finish. */
import { isAbort } from '../serviceError';
import type { ChunkSender } from './chunkTypes';
import { defaultChunkSender } from './chunkSenders';
import { browserMediaDom } from './browserMediaDom';
import { readMediaMetadata, type MediaDom } from './mediaMetadata';
import { uploadResumable, type Sleep } from './resumableUpload';
import { finishUpload, prepareUpload, type UploadFile, type UploadTarget } from './uploadCalls';
import { startUploadTrail, type UploadRecorder } from './uploadTrail';

export interface UploadItem {
  target: UploadTarget;
  file: UploadFile;
  signal?: AbortSignal;
  /** Bytes of the file stored so far, of `total`; reported with 0 once the upload is prepared. */
  onProgress?(sent: number, total: number): void;
}

export interface UploadItemDeps {
  send?: ChunkSender;
  media?: MediaDom;
  sleep?: Sleep;
  record?: (size: number) => UploadRecorder;
}

/** Resolves with the attachment id; rejects with the failure (or the cancellation). */
export async function uploadItem({ target, file, signal, onProgress }: UploadItem, deps: UploadItemDeps = {}): Promise<string> {
  const { send = defaultChunkSender(), media = browserMediaDom, sleep, record = (size) => startUploadTrail(size) } = deps;
  const meta = await readMediaMetadata(file, media);
  signal?.throwIfAborted();
  const prepared = await prepareUpload(target, file, meta, signal);
  onProgress?.(0, file.size);

  if (meta.thumbnail && prepared.thumb_upload_url) {
    try {
      await uploadResumable({ url: prepared.thumb_upload_url, file: meta.thumbnail, send, signal, sleep });
    } catch (error) {
      // The file matters, its thumbnail does not; only a cancellation stops here.
      if (signal?.aborted || isAbort(error)) throw error;
    }
  }
  await uploadResumable({ url: prepared.upload_url, file, send, signal, sleep, onProgress, record: record(file.size) });
  await finishUpload(target, prepared.attachment_id, file, signal);
  return prepared.attachment_id;
}
