import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { send } from '../src/storage/testSupport.js';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, testTls, type TestService } from './support.js';

let service: TestService;
const tokens: Record<string, string> = {};
beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'cleo', 'eli', 'fay']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const attachments = () => (service.db.prepare('SELECT COUNT(*) AS n FROM attachments').get() as { n: number }).n;
const photo = { name: 'photo.jpg', mime: 'image/jpeg', bytes: 10, width: 4, height: 3, duration_ms: null, thumb_bytes: 4 };

describe('upload preparation', () => {
  it('prepares a workspace file with a thumbnail session; finishing waits for every byte', async () => {
    const prepared = await api(service.origin, '/projects/a1b2c3d4/files/uploads', { token: tokens.ada, body: photo });
    expect(prepared.status).toBe(200);
    const { upload_url, thumb_upload_url, attachment_id } = prepared.body;
    expect(upload_url.startsWith(service.storage.storage!.origin)).toBe(true);
    expect(thumb_upload_url.startsWith(service.storage.storage!.origin)).toBe(true);
    const finish = () => api(service.origin, `/projects/a1b2c3d4/files/${attachment_id}/finish?modified=1700000000000`, { token: tokens.ada, method: 'POST' });

    expectErrorShape(await finish(), 409, 'conflict');
    const ca = testTls().ca;
    expect((await send(ca, upload_url, { range: 'bytes 0-3/10', body: new Uint8Array(4) })).status).toBe(308);
    const partial = await finish();
    expectErrorShape(partial, 409, 'conflict');
    expect(partial.body.message).toContain('4 of 10 bytes');

    expect((await send(ca, upload_url, { range: 'bytes 4-9/10', body: new Uint8Array(6) })).status).toBeLessThan(300);
    const done = await finish();
    expect(done.status).toBe(200);
    expect(done.body.file).toMatchObject({ id: attachment_id, name: 'photo.jpg', bytes: 10, modified_ms: 1700000000000 });
    expect((await finish()).body.file.finished_at).toBe(done.body.file.finished_at);
    // Others now see one new file in the workspace.
    const cleo = (await api(service.origin, '/projects/a1b2c3d4', { token: tokens.cleo })).body.project;
    expect(cleo.new_files).toBe(1);
  });

  it('asks for no thumbnail session when there is no thumbnail', async () => {
    const prepared = await api(service.origin, '/personal/uploads', { token: tokens.ada, body: { name: 'notes.txt', mime: 'text/plain', bytes: 5 } });
    expect(prepared.status).toBe(200);
    expect(prepared.body.thumb_upload_url).toBeUndefined();
    expectErrorShape(await api(service.origin, `/personal/files/${prepared.body.attachment_id}/finish`, { token: tokens.ada, body: {} }), 409, 'conflict');
    // Another person cannot finish it, nor learn that it exists.
    expectErrorShape(await api(service.origin, `/personal/files/${prepared.body.attachment_id}/finish`, { token: tokens.cleo, body: {} }), 404, 'not_found');
  });

  const invalid: [string, Record<string, unknown>][] = [
    ['zero bytes', { name: 'a', mime: 'text/plain', bytes: 0 }],
    ['more than 500 MB', { name: 'a', mime: 'text/plain', bytes: 524_288_001 }],
    ['a size as text', { name: 'a', mime: 'text/plain', bytes: '12' }],
    ['a fractional size', { name: 'a', mime: 'text/plain', bytes: 1.5 }],
    ['an empty name', { name: '', mime: 'text/plain', bytes: 3 }],
    ['a name with a control character', { name: 'a\u0000b', mime: 'text/plain', bytes: 3 }],
    ['a malformed type', { name: 'a', mime: 'not a type', bytes: 3 }],
    ['no type', { name: 'a', bytes: 3 }],
    ['an unknown field', { name: 'a', mime: 'text/plain', bytes: 3, owner: 'someone' }],
  ];
  it.each(invalid)('refuses %s and writes nothing', async (_name, body) => {
    const before = attachments();
    expectErrorShape(await api(service.origin, '/personal/uploads', { token: tokens.ada, body }), 400, 'bad_request');
    expect(attachments()).toBe(before);
  });

  it('accepts the exact size limit', async () => {
    const answer = await api(service.origin, '/personal/uploads', { token: tokens.ada, body: { name: 'big.bin', mime: 'application/octet-stream', bytes: 524_288_000 } });
    expect(answer.status).toBe(200);
  });

  it('checks membership of workspaces, conversations and boards', async () => {
    const direct = seedId('conversation:northwind:ada-ben');
    const design = seedId('conversation:northwind:design-chat');
    const board = seedId('board:northwind:moodboard');
    const before = attachments();
    expectErrorShape(await api(service.origin, '/projects/a1b2c3d4/files/uploads', { token: tokens.fay, body: photo }), 404, 'not_found');
    expectErrorShape(await api(service.origin, `/conversations/${direct}/uploads`, { token: tokens.cleo, body: photo }), 404, 'not_found');
    expectErrorShape(await api(service.origin, `/boards/${board}/uploads`, { token: tokens.fay, body: photo }), 404, 'not_found');
    expectErrorShape(await api(service.origin, '/projects/a1b2c3d4/files/uploads', { token: tokens.eli, body: photo }), 403, 'forbidden');
    expect(attachments()).toBe(before);

    const voice = { name: 'Voice note.webm', mime: 'audio/webm', bytes: 2000, voice: true, peaks: [0.1, 0.5, 0.2] };
    expect((await api(service.origin, `/conversations/${design}/uploads`, { token: tokens.eli, body: voice })).status).toBe(200);
    expect((await api(service.origin, `/boards/${board}/uploads`, { token: tokens.eli, body: { ...photo, name: 'Pasted picture.png', mime: 'image/png' } })).status).toBe(200);
    const spaceId = seedId('space:northwind:design');
    expect((await api(service.origin, `/projects/a1b2c3d4/files/uploads?scope=${spaceId}`, { token: tokens.eli, body: photo })).status).toBe(200);
  });
});

describe('without dev certificates', () => {
  it('answers upload calls with 503 and what to do', async () => {
    const bare = await startTestService({}, { tls: null });
    try {
      const answer = await api(bare.origin, '/personal/uploads', { token: tokens.ada, body: { name: 'a', mime: 'text/plain', bytes: 3 } });
      expectErrorShape(answer, 503, 'internal');
      expect(answer.body.message).toContain('scripts/setup');
    } finally {
      await bare.close();
      removeDataDir(bare);
    }
  });
});
