/**
 * The two ways a chunk reaches the storage: a direct PUT from the page (browser mode), or the
 * host's upload relay (desktop mode), which the webview's own network stack cannot replace there.
 */
import { isDesktop } from '../../bridge/desktop';
import { uploadChunk, type UploadChunkResult } from '../../bridge/commands';
import { cancelled } from '../serviceError';
import { NetworkFailure, type ChunkAnswer, type ChunkSender } from './chunkTypes';

/** A PUT with `Content-Range`, reporting upload progress as it goes. */
export const xhrChunkSender: ChunkSender = ({ url, body, range, signal, onProgress }) =>
  new Promise<ChunkAnswer>((resolve, reject) => {
    if (signal.aborted) {
      reject(cancelled());
      return;
    }
    const xhr = new XMLHttpRequest();
    const abort = () => xhr.abort();
    const settle = (outcome: () => void) => {
      signal.removeEventListener('abort', abort);
      outcome();
    };
    xhr.open('PUT', url);
    xhr.setRequestHeader('Content-Range', range);
    xhr.upload.onprogress = (event) => onProgress(event.loaded);
    xhr.onload = () =>
      settle(() => resolve({ status: xhr.status, range: xhr.status === 308 ? xhr.getResponseHeader('Range') : null }));
    xhr.onerror = () => settle(() => reject(new NetworkFailure()));
    xhr.ontimeout = () => settle(() => reject(new NetworkFailure('The upload request timed out.')));
    xhr.onabort = () => settle(() => reject(cancelled()));
    signal.addEventListener('abort', abort, { once: true });
    xhr.send(body);
  });

export type RelayCommand = (bytes: ArrayBuffer, uploadUrl: string, range: string) => Promise<UploadChunkResult>;

function answerOf(result: unknown): ChunkAnswer {
  const { status, range } = (result ?? {}) as { status?: unknown; range?: unknown };
  if (typeof status !== 'number') throw new NetworkFailure('The upload relay gave no status.');
  return { status, range: typeof range === 'string' ? range : null };
}

/**
 * Through the host's relay. A command the host rejects (its sentence) is a network failure;
 * cancelling settles at once, though the host may still finish the request it started.
 */
export function relayChunkSender(relay: RelayCommand): ChunkSender {
  return ({ url, body, range, signal, onProgress }) =>
    new Promise<ChunkAnswer>((resolve, reject) => {
      if (signal.aborted) {
        reject(cancelled());
        return;
      }
      const onAbort = () => reject(cancelled());
      signal.addEventListener('abort', onAbort, { once: true });
      const done = () => signal.removeEventListener('abort', onAbort);
      body
        .arrayBuffer()
        .then((bytes) => relay(bytes, url, range))
        .then(
          (result) => {
            done();
            const answer = answerOf(result);
            onProgress(body.size);
            resolve(answer);
          },
          (error: unknown) => {
            done();
            reject(error instanceof NetworkFailure ? error : new NetworkFailure(typeof error === 'string' ? error : String(error)));
          },
        )
        .catch((error: unknown) => {
          done();
          reject(error);
        });
    });
}

/** The sender of this page: the relay in the desktop client, a direct PUT in a browser. */
export function defaultChunkSender(): ChunkSender {
  return isDesktop() ? relayChunkSender(uploadChunk) : xhrChunkSender;
}
