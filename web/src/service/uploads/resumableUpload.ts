/**
 * Sends one file to a resumable upload session in 8 MiB chunks. After a failure it waits (longer
 * each time) and asks the storage how much it holds, then goes on from there; seven failures in a
 * row end the upload.
 */
import { cancelled } from '../serviceError';
import type { ChunkAnswer, ChunkSender } from './chunkTypes';
import type { UploadRecorder } from './uploadTrail';

export const CHUNK_SIZE = 8_388_608;
export const MAX_CONSECUTIVE_FAILURES = 6;
export const MAX_BACKOFF_MS = 15_000;
export const UPLOAD_KEEPS_FAILING = 'The upload keeps failing. Check your connection and try again.';

export class UploadError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'UploadError';
  }
}

export type Sleep = (ms: number, signal: AbortSignal) => Promise<void>;

/** Waits `ms`, or rejects with the cancellation as soon as the signal fires. */
export const sleepUnlessCancelled: Sleep = (ms, signal) =>
  new Promise((resolve, reject) => {
    if (signal.aborted) {
      reject(cancelled());
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(cancelled());
    };
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal.addEventListener('abort', onAbort, { once: true });
  });

export const backoffMs = (failures: number): number => Math.min(1000 * 2 ** failures, MAX_BACKOFF_MS);

/** The offset after the range a 308 answered (`bytes=0-<n>` gives n + 1); 0 without one. */
export function offsetAfter(range: string | null): number {
  const last = range ? /^\s*bytes=\d+-(\d+)\s*$/i.exec(range)?.[1] : undefined;
  return last === undefined ? 0 : Number(last) + 1;
}

export const chunkRange = (offset: number, end: number, size: number): string =>
  size === 0 ? 'bytes */0' : `bytes ${offset}-${end - 1}/${size}`;

const isComplete = (answer: ChunkAnswer): boolean => answer.status === 200 || answer.status === 201;

export interface ResumableUpload {
  url: string;
  file: Blob;
  send: ChunkSender;
  signal?: AbortSignal;
  /** Bytes the storage has or is receiving, of `total`. */
  onProgress?(sent: number, total: number): void;
  sleep?: Sleep;
  record?: UploadRecorder;
}

type Attempt = ChunkAnswer | 'no-answer';

const onlineCode = (): string => (typeof navigator !== 'undefined' && navigator.onLine === false ? 'offline' : 'network');

/** Resolves when the storage has the whole file; rejects with UploadError or the cancellation. */
export async function uploadResumable(upload: ResumableUpload): Promise<void> {
  const { url, file, send, sleep = sleepUnlessCancelled, record = () => undefined } = upload;
  const signal = upload.signal ?? new AbortController().signal;
  const size = file.size;
  const progress = (sent: number) => upload.onProgress?.(Math.min(sent, size), size);
  let offset = 0;
  let failures = 0;
  let retries = 0;

  const stopCancelled = (): never => {
    record('file_chunk', 'cancelled', { retryCount: retries });
    throw cancelled();
  };
  const attempt = async (body: Blob, range: string, base: number | null): Promise<Attempt> => {
    if (signal.aborted) stopCancelled();
    try {
      return await send({ url, body, range, signal, onProgress: (sent) => base !== null && progress(base + sent) });
    } catch {
      if (signal.aborted) stopCancelled();
      return 'no-answer';
    }
  };
  const why = (result: Attempt) => (result === 'no-answer' ? { code: onlineCode() } : { status: result.status, code: 'error' });
  const complete = (status?: number) => {
    progress(size);
    record('file_chunk', 'succeeded', { status, retryCount: retries });
  };

  record('file_chunk', 'started', { retryCount: 0 });
  // An empty file is still sent (as `bytes */0`): the session completes only when asked to.
  while (offset < size || size === 0) {
    const end = Math.min(offset + CHUNK_SIZE, size);
    const result = await attempt(file.slice(offset, end), chunkRange(offset, end, size), offset);
    if (result !== 'no-answer' && isComplete(result)) return complete(result.status);
    if (result !== 'no-answer' && result.status === 308) {
      const next = Math.max(offset, offsetAfter(result.range));
      // A 308 that takes nothing would send the same bytes forever; it counts as a failure.
      if (next > offset) {
        offset = next;
        failures = 0;
        progress(offset);
        continue;
      }
    }

    if (signal.aborted) stopCancelled();
    failures += 1;
    if (failures > MAX_CONSECUTIVE_FAILURES) {
      record('file_chunk', 'failed', { ...why(result), retryCount: retries });
      throw new UploadError(UPLOAD_KEEPS_FAILING);
    }
    retries += 1;
    record('file_chunk', 'retry', { ...why(result), retryCount: retries });
    try {
      await sleep(backoffMs(failures), signal);
    } catch {
      stopCancelled();
    }

    const probe = await attempt(new Blob([]), `bytes */${size}`, null);
    if (probe === 'no-answer') {
      record('file_resume', 'failed', { ...why(probe), retryCount: retries });
    } else if (isComplete(probe)) {
      record('file_resume', 'succeeded', { status: probe.status, retryCount: retries });
      return complete(probe.status);
    } else if (probe.status === 308) {
      // The storage's word wins, even when it holds less than was sent before.
      offset = offsetAfter(probe.range);
      progress(offset);
      record('file_resume', 'succeeded', { status: probe.status, retryCount: retries });
    } else {
      record('file_resume', 'failed', { ...why(probe), retryCount: retries });
    }
  }
  complete();
}
