// @vitest-environment jsdom
// Resumable uploads against a real storage server on loopback, sent the way a browser sends them
// (jsdom's XMLHttpRequest makes real HTTP requests, with the cross-origin checks). Waiting between
// retries is recorded instead of slept, so the back-off shows without slowing the tests.
import { afterEach, describe, expect, it } from 'vitest';
import { patternedFile, startStorageServer, type Fault, type StorageRequest, type StorageServer } from '../testing/storageServer';
import { relayChunkSender, xhrChunkSender } from './chunkSenders';
import { CHUNK_SIZE, UPLOAD_KEEPS_FAILING, uploadResumable, type Sleep } from './resumableUpload';
import type { UploadOperation, UploadOutcome } from './uploadTrail';
import type { UploadChunkResult } from '../../bridge/commands';

let storage: StorageServer | undefined;
afterEach(() => storage?.close());

const SIZE = CHUNK_SIZE + 1;

function harness() {
  const waits: number[] = [];
  const progress: number[] = [];
  const events: string[] = [];
  const sleep: Sleep = async (ms, signal) => {
    waits.push(ms);
    signal.throwIfAborted();
  };
  const record = (operation: UploadOperation, outcome: string, details: UploadOutcome) =>
    events.push(`${operation}:${outcome}:${details.retryCount}:${details.status ?? details.code ?? ''}`);
  return { waits, progress, events, sleep, record, onProgress: (sent: number) => progress.push(sent) };
}

async function upload(file: Blob, fault?: (request: StorageRequest) => Fault | null, signal?: AbortSignal) {
  storage = await startStorageServer(fault);
  const h = harness();
  const outcome = await uploadResumable({ url: storage.url, file, send: xhrChunkSender, signal, ...h }).then(
    () => 'done',
    (error: Error) => error,
  );
  return { ...h, outcome, ranges: storage.requests.map((r) => r.range), stored: storage.stored() };
}

const chunksOnly = (test: (n: number) => Fault | null) => {
  let chunk = 0;
  return (request: StorageRequest) => (request.probe ? null : test(chunk++));
};

describe('resumable upload', () => {
  it('send a file one byte over 8 MiB as two chunks and store it whole', async () => {
    const file = patternedFile(SIZE);
    const run = await upload(file);
    expect(run.outcome).toBe('done');
    expect(run.ranges).toEqual(['bytes 0-8388607/8388609', 'bytes 8388608-8388608/8388609']);
    expect(run.stored.equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    expect(run.progress.at(-1)).toBe(SIZE);
    expect(run.progress).toContain(CHUNK_SIZE);
    expect(run.events).toEqual(['file_chunk:started:0:', 'file_chunk:succeeded:0:200']);
  });

  it('go on after the range a 308 answered', async () => {
    const run = await upload(patternedFile(SIZE), chunksOnly((n) => (n === 0 ? { keep: 4_194_304 } : null)));
    expect(run.outcome).toBe('done');
    expect(run.ranges).toEqual(['bytes 0-8388607/8388609', 'bytes 4194304-8388608/8388609']);
    expect(run.waits).toEqual([]);
  });

  it('give up after seven failures in a row, backing off and probing in between', async () => {
    const run = await upload(patternedFile(1000), () => ({ drop: true }));
    expect(run.outcome).toMatchObject({ name: 'UploadError', message: UPLOAD_KEEPS_FAILING });
    expect(run.waits).toEqual([2000, 4000, 8000, 15000, 15000, 15000]);
    expect(run.ranges.filter((r) => r === 'bytes 0-999/1000')).toHaveLength(7);
    expect(run.ranges.filter((r) => r === 'bytes */1000')).toHaveLength(6);
    expect(run.events.filter((e) => e.startsWith('file_chunk:retry'))).toHaveLength(6);
    expect(run.events.at(-1)).toBe('file_chunk:failed:6:network');
  });

  it('start counting failures again after a 308 that took bytes', async () => {
    // Six failures, a chunk that half arrives, six more failures: never seven in a row.
    const run = await upload(
      patternedFile(SIZE),
      chunksOnly((n) => (n < 6 || (n > 6 && n < 13) ? { status: 503 } : n === 6 ? { keep: 100 } : null)),
    );
    expect(run.outcome).toBe('done');
    expect(run.waits).toEqual([2000, 4000, 8000, 15000, 15000, 15000, 2000, 4000, 8000, 15000, 15000, 15000]);
    expect(run.ranges.at(-1)).toBe('bytes 100-8388608/8388609');
    expect(run.events).toContain('file_chunk:retry:1:503');
    expect(run.events.at(-1)).toBe('file_chunk:succeeded:12:200');
  });

  it('follow the probe back when the storage lost bytes it had confirmed', async () => {
    const file = patternedFile(SIZE);
    // The second chunk's connection drops and the storage keeps only its first 1,000 bytes.
    const run = await upload(file, chunksOnly((n) => (n === 1 ? { truncateTo: 1000, drop: true } : null)));
    expect(run.outcome).toBe('done');
    expect(run.ranges).toEqual(['bytes 0-8388607/8388609', 'bytes 8388608-8388608/8388609', 'bytes */8388609', 'bytes 1000-8388608/8388609']);
    expect(run.stored.equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    expect(run.events).toContain('file_resume:succeeded:1:308');
  });

  it('count a 308 that takes nothing as a failure rather than sending the same bytes forever', async () => {
    const run = await upload(patternedFile(1000), chunksOnly(() => ({ keep: 0 })));
    expect(run.outcome).toMatchObject({ message: UPLOAD_KEEPS_FAILING });
    expect(run.ranges.filter((r) => !r.includes('*'))).toHaveLength(7);
  });

  it('complete an empty file with one empty request', async () => {
    const run = await upload(new Blob([]));
    expect(run.outcome).toBe('done');
    expect(run.ranges).toEqual(['bytes */0']);
  });

  it('stop with the cancellation, also while a chunk is on its way', async () => {
    const controller = new AbortController();
    const run = await upload(patternedFile(1000), () => {
      controller.abort();
      return { status: 503 };
    }, controller.signal);
    expect(run.outcome).toMatchObject({ name: 'AbortError', message: 'Cancelled' });
    expect(run.waits).toEqual([]);
    expect(run.events.at(-1)).toBe('file_chunk:cancelled:0:');
  });
});

describe('the desktop relay', () => {
  // The host's relay is stood in for by a function that makes the same PUT with Node's fetch.
  const relayTo = (failFirst: number) => {
    let calls = 0;
    return async (bytes: ArrayBuffer, url: string, range: string): Promise<UploadChunkResult> => {
      calls += 1;
      if (calls <= failFirst) throw 'Not available in this build yet.';
      const answer = await fetch(url, { method: 'PUT', headers: { 'Content-Range': range }, body: bytes });
      return { status: answer.status, range: answer.headers.get('Range') };
    };
  };

  it('send chunks through the relay, treating a rejected command as a network failure', async () => {
    storage = await startStorageServer();
    const h = harness();
    const file = patternedFile(SIZE);
    await uploadResumable({ url: storage.url, file, send: relayChunkSender(relayTo(1)), ...h });
    expect(storage.stored().equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    expect(h.waits).toEqual([2000]);
    expect(h.progress).toEqual([0, CHUNK_SIZE, CHUNK_SIZE, SIZE, SIZE]);
    expect(h.events).toContain('file_chunk:retry:1:network');
  });

  it('fail with the sentence when the relay never works, and cancel at once', async () => {
    const h = harness();
    const failing = await uploadResumable({ url: 'https://storage.invalid/u', file: patternedFile(10), send: relayChunkSender(relayTo(99)), ...h }).catch((e: Error) => e);
    expect(failing).toMatchObject({ message: UPLOAD_KEEPS_FAILING });

    const controller = new AbortController();
    const stuck = relayChunkSender(() => new Promise(() => undefined));
    const pending = stuck({ url: 'u', body: new Blob(['x']), range: 'bytes 0-0/1', signal: controller.signal, onProgress: () => undefined });
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError', message: 'Cancelled' });
  });
});
