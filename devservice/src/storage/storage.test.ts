import { createHash, randomBytes } from 'node:crypto';
import { appendFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startStorage, type Storage } from './index.js';
import { makeCertificates, send, type TestTls } from './testSupport.js';

const MiB8 = 8 * 1024 * 1024;
let tls: TestTls;
let base: string;
let dataDir: string;
let storage: Storage;

beforeAll(() => {
  tls = makeCertificates();
});
afterAll(() => rmSync(tls.dir, { recursive: true, force: true }));

beforeEach(async () => {
  base = mkdtempSync(join(tmpdir(), 'moxlin-storage-'));
  dataDir = join(base, 'data');
  storage = await startStorage({ dataDir, host: '127.0.0.1', port: 0, tls });
});
afterEach(async () => {
  await storage.close();
  rmSync(base, { recursive: true, force: true });
});

const put = (url: string, range: string | undefined, body?: Uint8Array | Uint8Array[], headers?: Record<string, string>) =>
  send(tls.ca, url, { range, body, headers });
const digest = (bytes: Uint8Array) => createHash('sha256').update(bytes).digest('hex');
const stored = (id: string) => readFileSync(storage.object(id)!.path);

describe('resumable upload sessions', () => {
  it('takes a file of 8,388,609 bytes in two pieces and answers status queries along the way', async () => {
    const file = randomBytes(MiB8 + 1);
    const { id, url } = storage.createSession({ bytes: file.length, name: 'clip.mp4', mime: 'video/mp4' });

    const address = new URL(url);
    expect(address.origin).toBe(storage.origin);
    expect(address.pathname.split('/').slice(1)).toEqual(['upload', 'storage', 'v1', 'b', 'moxlin-dev', 'o']);
    expect(address.searchParams.get('uploadType')).toBe('resumable');
    expect(address.searchParams.get('upload_id')).toBe(id);
    expect(id).toMatch(/^[A-Za-z0-9_-]{32,}$/);

    const empty = await put(url, `bytes */${file.length}`);
    expect([empty.status, empty.headers.range]).toEqual([308, undefined]);

    const first = await put(url, `bytes 0-${MiB8 - 1}/${file.length}`, file.subarray(0, MiB8));
    expect([first.status, first.headers.range]).toEqual([308, `bytes=0-${MiB8 - 1}`]);
    const partial = await put(url, `bytes */${file.length}`);
    expect([partial.status, partial.headers.range]).toEqual([308, `bytes=0-${MiB8 - 1}`]);
    expect(storage.object(id)).toMatchObject({ received: MiB8, complete: false });

    const last = await put(url, `bytes ${MiB8}-${MiB8}/${file.length}`, file.subarray(MiB8));
    expect(last.status).toBe(200);
    expect(JSON.parse(last.body)).toMatchObject({ id, name: 'clip.mp4', size: String(file.length), contentType: 'video/mp4' });
    expect(storage.object(id)).toMatchObject({ bytes: file.length, received: file.length, complete: true, name: 'clip.mp4', mime: 'video/mp4' });
    expect(digest(stored(id))).toBe(digest(file));

    // Once complete, a status query and a repeated piece both answer 200 and change nothing.
    expect((await put(url, `bytes */${file.length}`)).status).toBe(200);
    expect((await put(url, `bytes ${MiB8}-${MiB8}/${file.length}`, Buffer.from([0]))).status).toBe(200);
    expect(digest(stored(id))).toBe(digest(file));
  });

  it('applies an overlapping piece from the received point on and stores nothing of a piece past a gap', async () => {
    const file = randomBytes(100);
    const { id, url } = storage.createSession({ bytes: 100, name: 'a.bin', mime: 'application/octet-stream' });
    expect((await put(url, 'bytes 0-39/100', file.subarray(0, 40))).headers.range).toBe('bytes=0-39');

    const gap = await put(url, 'bytes 60-79/100', file.subarray(60, 80));
    expect([gap.status, gap.headers.range]).toEqual([308, 'bytes=0-39']);
    expect(statSync(storage.object(id)!.path).size).toBe(40);

    // The overlapping head carries different bytes: if it were written, the file would differ.
    const overlap = Buffer.concat([Buffer.alloc(20, 0xff), file.subarray(40, 70)]);
    const resumed = await put(url, 'bytes 20-69/100', overlap);
    expect([resumed.status, resumed.headers.range]).toEqual([308, 'bytes=0-69']);

    // A piece lying wholly inside what is held changes nothing.
    expect((await put(url, 'bytes 10-19/100', Buffer.alloc(10, 0xee))).headers.range).toBe('bytes=0-69');

    expect((await put(url, 'bytes 0-99/100', Buffer.concat([Buffer.alloc(70, 0xdd), file.subarray(70)]))).status).toBe(200);
    expect(digest(stored(id))).toBe(digest(file));
  });

  it('refuses bad ranges and bodies with a sentence and keeps exactly what was held', async () => {
    const file = randomBytes(100);
    const { id, url } = storage.createSession({ bytes: 100, name: 'a.bin', mime: 'application/octet-stream' });
    await put(url, 'bytes 0-9/100', file.subarray(0, 10));
    const piece = file.subarray(10, 20);

    const cases: Array<[string, string | undefined, Uint8Array | Uint8Array[], number]> = [
      ['total differs from the announced size', 'bytes 10-19/99', piece, 400],
      ['no Content-Range', undefined, piece, 400],
      ['no total', 'bytes 10-19', piece, 400],
      ['"=" instead of a space', 'bytes=10-19/100', piece, 400],
      ['unknown total', 'bytes 10-19/*', piece, 400],
      ['ends before it starts', 'bytes 19-10/100', piece, 400],
      ['ends at the total', 'bytes 10-100/100', Buffer.concat([file.subarray(10), Buffer.alloc(1)]), 400],
      ['negative start', 'bytes -10-19/100', piece, 400],
      ['body shorter than the range', 'bytes 10-20/100', piece, 400],
      ['chunked body shorter than the range', 'bytes 10-29/100', [piece.subarray(0, 5), piece.subarray(5)], 400],
      ['chunked body longer than the range', 'bytes 10-14/100', [piece.subarray(0, 5), piece.subarray(5)], 400],
      ['status query with a body', 'bytes */100', [piece], 400],
    ];
    for (const [label, range, body, status] of cases) {
      const answer = await put(url, range, body);
      expect([label, answer.status]).toEqual([label, status]);
      expect(JSON.parse(answer.body).message, label).toMatch(/^[A-Z].*\.$/);
      expect(storage.object(id)!.received, label).toBe(10);
      expect(statSync(storage.object(id)!.path).size, label).toBe(10);
    }
    expect(readFileSync(storage.object(id)!.path)).toEqual(file.subarray(0, 10));
  });

  it('drops a piece whose connection breaks off midway', async () => {
    const { id, url } = storage.createSession({ bytes: MiB8, name: 'a.bin', mime: 'application/octet-stream' });
    const req = request(url, { method: 'PUT', ca: tls.ca, agent: false, headers: { 'Content-Range': `bytes 0-${MiB8 - 1}/${MiB8}` } });
    req.on('error', () => undefined);
    req.write(randomBytes(256 * 1024));
    // Wait until the server has started writing the piece, then hang up.
    while (statSync(storage.object(id)!.path).size === 0) await new Promise((resolve) => setTimeout(resolve, 10));
    req.destroy();

    // The status query waits for the broken piece to be settled before it answers.
    const status = await put(url, `bytes */${MiB8}`);
    expect([status.status, status.headers.range]).toEqual([308, undefined]);
    expect(storage.object(id)!.received).toBe(0);
    expect(statSync(storage.object(id)!.path).size).toBe(0);
  });

  it('refuses a piece above the size limit before reading it', async () => {
    const { id, url } = storage.createSession({ bytes: 20_000_000, name: 'big.bin', mime: 'application/octet-stream' });
    const answer = await put(url, `bytes 0-${MiB8 + 65_536}/20000000`, Buffer.alloc(16));
    expect(answer.status).toBe(413);
    expect(storage.object(id)!.received).toBe(0);
  });

  it('answers 404 for unknown or malformed upload ids and never touches a file outside the folder', async () => {
    const { id, url } = storage.createSession({ bytes: 10, name: 'a.bin', mime: 'text/plain' });
    const before = readdirSync(dataDir).sort();
    const path = `${storage.origin}/upload/storage/v1/b/moxlin-dev/o`;
    const addresses = [
      `${path}?uploadType=resumable&upload_id=../x`,
      `${path}?uploadType=resumable&upload_id=..%2F..%2Fx`,
      `${path}?uploadType=resumable&upload_id=${id.slice(0, -1)}%2F`,
      `${path}?uploadType=resumable&upload_id=${'A'.repeat(43)}`,
      `${path}?uploadType=resumable`,
      `${path}?uploadType=resumable&upload_id=${id}&upload_id=${id}`,
      `${path}?uploadType=media&upload_id=${id}`,
      `${storage.origin}/upload/storage/v1/b/other/o?uploadType=resumable&upload_id=${id}`,
    ];
    for (const address of addresses) {
      const answer = await put(address, 'bytes 0-9/10', Buffer.alloc(10, 1));
      expect([address, answer.status]).toEqual([address, 404]);
    }
    expect(storage.object('../x')).toBeNull();
    expect(readdirSync(base)).toEqual(['data']);
    expect(readdirSync(dataDir).sort()).toEqual(before);
    expect(storage.object(id)!.received).toBe(0);
    expect((await put(url, 'bytes 0-9/10', Buffer.alloc(10, 1))).status).toBe(200);
  });

  it('keeps a half-finished session across a restart, even with the leftovers of a crash', async () => {
    const file = randomBytes(100);
    const { id, url } = storage.createSession({ bytes: 100, name: 'a.bin', mime: 'application/octet-stream' });
    await put(url, 'bytes 0-49/100', file.subarray(0, 50));
    await storage.close();

    // A piece that was being written when the process died, and a record never renamed.
    appendFileSync(join(dataDir, `${id}.bin`), Buffer.alloc(7, 0xaa));
    writeFileSync(join(dataDir, `${id}.json.tmp`), '{"half');

    storage = await startStorage({ dataDir, host: '127.0.0.1', port: 0, tls });
    expect(storage.object(id)).toMatchObject({ received: 50, complete: false });
    expect(statSync(storage.object(id)!.path).size).toBe(50);
    expect(readdirSync(dataDir).sort()).toEqual([`${id}.bin`, `${id}.json`]);

    const moved = `${storage.origin}${new URL(url).pathname}${new URL(url).search}`;
    const status = await put(moved, 'bytes */100');
    expect([status.status, status.headers.range]).toEqual([308, 'bytes=0-49']);
    expect((await put(moved, 'bytes 50-99/100', file.subarray(50))).status).toBe(200);
    expect(digest(stored(id))).toBe(digest(file));
  });

  it('answers CORS for the allowed origins only', async () => {
    const { url } = storage.createSession({ bytes: 4, name: 'a.txt', mime: 'text/plain' });
    const preflight = (origin: string) =>
      send(tls.ca, url, { method: 'OPTIONS', headers: { Origin: origin, 'Access-Control-Request-Method': 'PUT', 'Access-Control-Request-Headers': 'content-range' } });

    for (const origin of ['http://127.0.0.1:5180', 'http://localhost:5180', 'app://localhost', 'http://app.localhost']) {
      const answer = await preflight(origin);
      expect(answer.status).toBe(204);
      expect(answer.headers).toMatchObject({
        'access-control-allow-origin': origin,
        'access-control-allow-methods': 'PUT',
        'access-control-allow-headers': 'Content-Range, Content-Type',
        'access-control-expose-headers': 'Range',
      });
    }
    const stranger = await preflight('https://elsewhere.example');
    expect(stranger.status).toBe(403);
    expect(stranger.headers['access-control-allow-origin']).toBeUndefined();

    const piece = await put(url, 'bytes 0-1/4', Buffer.from('ab'), { Origin: 'http://localhost:5180' });
    expect(piece.headers).toMatchObject({ 'access-control-allow-origin': 'http://localhost:5180', 'access-control-expose-headers': 'Range', range: 'bytes=0-1' });
  });

  it('answers planned faults without storing, then works again', async () => {
    const { id, url } = storage.createSession({ bytes: 4, name: 'a.txt', mime: 'text/plain' });
    storage.faults.next(2, 503);
    storage.faults.next(1, 'reset');
    expect((await put(url, 'bytes 0-3/4', Buffer.from('abcd'))).status).toBe(503);
    expect((await put(url, 'bytes 0-3/4', Buffer.from('abcd'))).status).toBe(503);
    await expect(put(url, 'bytes 0-3/4', Buffer.from('abcd'))).rejects.toThrow();
    expect(storage.object(id)!.received).toBe(0);
    expect((await put(url, 'bytes 0-3/4', Buffer.from('abcd'))).status).toBe(200);
  });
});
