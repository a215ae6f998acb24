// An attachment on the chat road in the real desktop client: Ada, signed in in moxlin-desktop,
// attaches a 20 MiB file in team chat. The web application cuts it into 8 MiB pieces and hands
// each to the host's upload relay (`upload_chunk`), whose own HTTP client PUTs it to the
// devservice's resumable storage (HTTPS on 127.0.0.1:9443, the dev build's storage address,
// trusted through the dev CA). Ben, in a browser, sees the file arrive with the message.
//
// What is watched, and how:
// - the relay calls: the host page's IPC WebSocket frames, read over the remote-debugging
//   protocol (each binary call frame carries the command and its two headers; each answer
//   carries the storage's status and Range);
// - the storage: its session record and data file in the stack's data folder, compared byte
//   for byte with the file that was attached;
// - the status bar: a recorder that keeps every state it showed. The send is held at the
//   devservice (test controls) past the bar's 5-second outbox poll so the queued state can be
//   seen; chat sync and task sync both report, so the settled state is "Chats and tasks
//   synced".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDevStack } from './lib/devstack.mjs';
import { startHost, waitFor } from './lib/host.mjs';
import {
  browserMember, openTeamChatInBrowser, openTeamChatInHost, recordStatusBar, signInHost, statusNow, statusSeen,
} from './lib/chatMembers.mjs';

const MIB = 1024 * 1024;
const FILE_BYTES = 20 * MIB;
const PIECE = 8 * MIB;
const HELD_MS = 12_000;
const STORAGE_PORT = 9443; // the only storage port the dev build's relay sends to

let stack;
let host;
let main;
let ben;
let folder;

before(async () => {
  stack = await startDevStack({ testControls: true, storagePort: STORAGE_PORT });
  host = await startHost();
  main = await host.mainPage();
  ben = await browserMember(stack, 'ben');
  folder = mkdtempSync(join(tmpdir(), 'moxlin-attach-'));
});

after(async () => {
  await ben?.close();
  await host?.stop();
  await stack?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const testControl = (path, body) =>
  fetch(`${stack.apiOrigin}/__test/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body ?? {}) })
    .then((r) => assert.equal(r.status, 204, `test control ${path}`));

/**
 * Watches the `upload_chunk` calls on a page's IPC WebSocket: each call goes out as a JSON text
 * frame announcing its body, then the body's binary frames; answers come back as JSON text.
 */
async function watchRelayCalls(page) {
  const session = await page.target().createCDPSession();
  await session.send('Network.enable', { maxTotalBufferSize: 0, maxResourceBufferSize: 0 });
  const calls = new Map();
  // A raw call is a text frame announcing its body's length, then the binary frames of the body;
  // bodyBytes counts what those frames really carried.
  let receiving = null;
  session.on('Network.webSocketFrameSent', ({ response }) => {
    if (response.opcode === 2) {
      if (receiving) receiving.bodyBytes += Math.floor((response.payloadData.replace(/=+$/, '').length * 3) / 4);
      return;
    }
    receiving = null;
    let header;
    try {
      header = JSON.parse(response.payloadData);
    } catch {
      return;
    }
    if (header?.cmd !== 'upload_chunk' || typeof header.body !== 'number') return;
    receiving = { url: header.headers['x-moxlin-upload-url'], range: header.headers['x-moxlin-upload-range'], bodyBytes: 0, answer: null };
    calls.set(header.id, receiving);
  });
  session.on('Network.webSocketFrameReceived', ({ response }) => {
    if (response.opcode !== 1) return;
    let frame;
    try {
      frame = JSON.parse(response.payloadData);
    } catch {
      return;
    }
    const call = typeof frame?.id === 'number' ? calls.get(frame.id) : undefined;
    if (call) call.answer = 'err' in frame ? { err: frame.err } : frame.ok;
  });
  return { calls: () => [...calls.values()], stop: () => session.detach().catch(() => undefined) };
}

/** The storage's session records (`<id>.json`) with their data files, as the devservice keeps them. */
function storedUploads() {
  const dir = join(stack.dataDir, 'uploads');
  return readdirSync(dir).filter((f) => f.endsWith('.json')).map((f) => {
    const record = JSON.parse(readFileSync(join(dir, f), 'utf8'));
    const data = join(dir, `${record.id}.bin`);
    return { record, data, held: statSync(data, { throwIfNoEntry: false })?.size ?? null };
  });
}

test('a 20 MiB file attached in the desktop client goes through the relay in three pieces and reaches the other member', async (t) => {
  const name = `plan-${Date.now()}.bin`;
  const path = join(folder, name);
  const bytes = randomBytes(FILE_BYTES);
  writeFileSync(path, bytes);
  const digest = createHash('sha256').update(bytes).digest('hex');

  await recordStatusBar(main);
  await signInHost(stack, main, 'ada');
  await openTeamChatInHost(main);
  await openTeamChatInBrowser(stack, ben.page);
  const cid = (await main.evaluate(() => location.pathname)).split('/chat/')[1];
  await waitFor('"Connected" in the status bar', async () => (await statusNow(main)).connection === 'Connected', { timeout: 20_000 });
  await waitFor('the sync line to settle', async () => (await statusNow(main)).sync === 'Chats and tasks synced', { timeout: 20_000 });

  const relay = await watchRelayCalls(main);
  const picker = await main.$('.composer input[type="file"]');
  assert.ok(picker, 'the composer has a file picker');
  await picker.uploadFile(path);

  // The composer shows the file's size once it is stored; a failure shows its sentence instead.
  const item = await waitFor('the attached file to finish uploading or fail', () => main.evaluate((n) => {
    const row = [...document.querySelectorAll('.composer-file')].find((li) => li.querySelector('.file-name')?.textContent === n);
    if (!row || (!row.classList.contains('done') && !row.classList.contains('error'))) return null;
    return { state: row.classList.contains('done') ? 'done' : 'error', details: row.querySelector('.file-details')?.textContent };
  }, name), { timeout: 90_000, interval: 250 });
  assert.deepEqual(item, { state: 'done', details: '20 MB' }, `the upload finished: ${JSON.stringify(item)}`);

  // Three relay calls, one per piece, in order; storage answered 308 twice, then completion.
  const calls = relay.calls();
  await relay.stop();
  assert.deepEqual(calls.map((c) => c.range), [
    `bytes 0-${PIECE - 1}/${FILE_BYTES}`,
    `bytes ${PIECE}-${2 * PIECE - 1}/${FILE_BYTES}`,
    `bytes ${2 * PIECE}-${FILE_BYTES - 1}/${FILE_BYTES}`,
  ], JSON.stringify(calls.map(({ range, answer }) => ({ range, answer }))));
  assert.deepEqual(calls.map((c) => c.bodyBytes), [PIECE, PIECE, FILE_BYTES - 2 * PIECE]);
  const destination = new URL(calls[0].url);
  assert.equal(destination.origin, `https://127.0.0.1:${STORAGE_PORT}`);
  assert.ok(calls.every((c) => c.url === calls[0].url), 'every piece went to the one session');
  assert.deepEqual(calls.map((c) => c.answer?.status), [308, 308, 200]);
  assert.deepEqual(calls.slice(0, 2).map((c) => c.answer.range), [`bytes=0-${PIECE - 1}`, `bytes=0-${2 * PIECE - 1}`]);

  // The storage holds the whole file, byte for byte, in that session.
  const uploadId = destination.searchParams.get('upload_id');
  const stored = storedUploads().find((u) => u.record.id === uploadId);
  assert.ok(stored, `the storage has the session ${uploadId}`);
  assert.equal(stored.record.bytes, FILE_BYTES);
  assert.equal(stored.record.received, FILE_BYTES);
  assert.equal(stored.held, FILE_BYTES);
  assert.equal(createHash('sha256').update(readFileSync(stored.data)).digest('hex'), digest, 'the stored bytes are the file\'s');

  // Sending: held at the service so the bar's queued state shows, then delivered to Ben.
  await testControl('delay', { method: 'POST', path: `/api/v1/conversations/${cid}/messages`, ms: HELD_MS });
  await main.click('.composer .send-button');
  await waitFor('"1 message queued" in the status bar', async () => (await statusNow(main)).sync === '1 message queued', { timeout: HELD_MS });
  const card = ben.page.locator('.messages .message .attachment.file', { has: ben.page.locator('.file-name', { hasText: name }) });
  await card.waitFor({ timeout: HELD_MS + 20_000 });
  assert.equal(await card.locator('.file-details').textContent(), '20 MB');
  await testControl('reset');
  await waitFor('the queue to empty in the status bar', async () => (await statusNow(main)).sync === 'Chats and tasks synced', { timeout: 20_000 });

  const seen = await statusSeen(main);
  t.diagnostic(`status bar states: ${JSON.stringify(seen.map(({ connection, sync }) => `${connection} | ${sync}`))}`);
  const syncTexts = seen.map((s) => s.sync);
  assert.ok(syncTexts.includes('1 message queued'), `the queued message was shown: ${JSON.stringify(seen)}`);
  assert.ok(!syncTexts.includes('Sync needs attention'), `no sync incident: ${JSON.stringify(seen)}`);
  assert.deepEqual(seen.at(-1), { connection: 'Connected', live: true, sync: 'Chats and tasks synced', kind: 'synced' });
  assert.deepEqual(ben.errors, []);
});
