// @vitest-environment jsdom
// A file from the device to an attachment id: the preparing call each place makes, the thumbnail
// before the file, and the finishing call, against loopback servers for the service and the
// storage. Media decoding is scripted (jsdom has none).
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from '../testing/apiServer';
import { patternedFile, startStorageServer, type StorageServer } from '../testing/storageServer';
import type { MediaDom } from './mediaMetadata';

const settings = vi.hoisted(() => ({ config: { apiOrigin: '' } }));
vi.mock('../../config', () => settings);

const { uploadItem } = await import('./uploadItem');
const { xhrChunkSender } = await import('./chunkSenders');
const { connectServiceSession } = await import('../sessionAccess');

let api: ApiServer;
let servers: StorageServer[] = [];
beforeAll(async () => {
  api = await startApiServer();
  settings.config.apiOrigin = api.origin;
  connectServiceSession({ getToken: async () => 'token', signOutIdentity: async () => undefined, currentUid: () => null });
});
afterAll(() => api.close());
afterEach(async () => {
  await Promise.all(servers.map((s) => s.close()));
  servers = [];
  api.calls.length = 0;
});

const ATTACHMENT = 'att-1';
const THUMB_BYTES = 64;

const media: MediaDom = {
  openPicture: async () => ({ width: 2000, height: 1000, source: {} as CanvasImageSource, release: () => undefined }),
  openVideo: () => Promise.reject(new Error('no video here')),
  encodeJpeg: async () => new Blob([new Uint8Array(THUMB_BYTES)], { type: 'image/jpeg' }),
  wait: () => new Promise(() => undefined),
};

async function storages(thumbFails = false) {
  const thumb = await startStorageServer(() => (thumbFails ? { status: 503 } : null));
  const file = await startStorageServer();
  servers.push(thumb, file);
  return { thumb, file };
}

function answerPrepare(route: string, urls: { thumb: StorageServer; file: StorageServer }) {
  api.on(route, (_call, res) => json(res, 200, { upload_url: urls.file.url, thumb_upload_url: urls.thumb.url, attachment_id: ATTACHMENT }));
}

const named = (blob: Blob, name: string, lastModified = 1_700_000_000_000) => new File([blob], name, { type: blob.type, lastModified });
const deps = { send: xhrChunkSender, media, sleep: async () => undefined };

describe('uploading a prepared item', () => {
  it.each([
    {
      what: 'a workspace file in a Space folder',
      target: { kind: 'project', project: 'p 1', scope: 'main', folder: 'f-9' } as const,
      file: named(patternedFile(5000, 'image/png'), 'plan.png'),
      prepare: 'POST /projects/p%201/files/uploads?scope=main',
      body: { name: 'plan.png', mime: 'image/png', bytes: 5000, width: 2000, height: 1000, duration_ms: null, thumb_bytes: THUMB_BYTES },
      finish: `POST /projects/p%201/files/${ATTACHMENT}/finish?folder=f-9&modified=1700000000000 `,
    },
    {
      what: 'a voice note in a chat',
      target: { kind: 'conversation', conversation: 'c1', voice: { peaks: [0.1, 0.5] } } as const,
      file: named(patternedFile(3000, 'audio/webm'), 'Voice note.webm'),
      prepare: 'POST /conversations/c1/uploads',
      body: { name: 'Voice note.webm', mime: 'audio/webm', bytes: 3000, width: null, height: null, duration_ms: null, thumb_bytes: null, voice: true, peaks: [0.1, 0.5] },
      finish: null,
    },
    {
      what: 'a personal file without a type',
      target: { kind: 'personal' } as const,
      file: named(patternedFile(10), 'notes'),
      prepare: 'POST /personal/uploads',
      body: { name: 'notes', mime: 'application/octet-stream', bytes: 10 },
      finish: `POST /personal/files/${ATTACHMENT}/finish {}`,
    },
    {
      what: 'a pasted picture on a board',
      target: { kind: 'board', board: 'b/1' } as const,
      file: patternedFile(5000, 'image/png'),
      prepare: 'POST /boards/b%2F1/uploads',
      body: { name: 'Pasted picture.png', mime: 'image/png', bytes: 5000, width: 2000, height: 1000, duration_ms: null, thumb_bytes: THUMB_BYTES },
      finish: null,
    },
  ])('$what', async ({ target, file, prepare, body, finish }) => {
    const urls = await storages();
    answerPrepare(prepare, urls);
    api.on(finish?.split(' ').slice(0, 2).join(' ') ?? 'none', (_call, res) => json(res, 200, {}));
    const progress: number[] = [];
    expect(await uploadItem({ target, file, onProgress: (sent) => progress.push(sent) }, deps)).toBe(ATTACHMENT);

    expect(api.calls[0] && JSON.parse(api.calls[0].body)).toEqual(body);
    expect(api.calls.slice(1).map((c) => `${c.method} ${c.path} ${c.body}`)).toEqual(finish ? [finish] : []);
    expect(urls.file.stored().equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    expect(urls.thumb.stored().length).toBe(file.type === 'image/png' ? THUMB_BYTES : 0);
    expect(progress[0]).toBe(0);
    expect(progress.at(-1)).toBe(file.size);
  });

  it('go on without the thumbnail when it cannot be stored', async () => {
    const urls = await storages(true);
    answerPrepare('POST /boards/b1/uploads', urls);
    const file = patternedFile(5000, 'image/png');
    expect(await uploadItem({ target: { kind: 'board', board: 'b1' }, file }, deps)).toBe(ATTACHMENT);
    expect(urls.thumb.requests.length).toBeGreaterThan(6);
    expect(urls.file.stored().length).toBe(5000);
  });

  it('stop everything when cancelled during the thumbnail', async () => {
    const controller = new AbortController();
    const thumb = await startStorageServer(() => {
      controller.abort();
      return { status: 503 };
    });
    const file = await startStorageServer();
    servers.push(thumb, file);
    answerPrepare('POST /boards/b2/uploads', { thumb, file });
    const outcome = uploadItem({ target: { kind: 'board', board: 'b2' }, file: patternedFile(5000, 'image/png'), signal: controller.signal }, deps);
    await expect(outcome).rejects.toMatchObject({ name: 'AbortError' });
    expect(file.requests).toEqual([]);
  });
});
