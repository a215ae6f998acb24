// The web application's call engine against the real media room, in Debian's Chromium with its
// fake camera and microphone: two pages, each with one engine (bundled on its own from
// web/src/calls/engine/testing/enginePage.ts), publish and decode each other's audio and video,
// see each other's toggles, exchange call data messages, and come back after the room restarts.
import './lib/testHome.mjs';
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { devserviceModule } from './lib/devserviceModules.mjs';
import { waitFor } from './lib/host.mjs';

const webDir = fileURLToPath(new URL('../web/', import.meta.url));
const esbuild = createRequire(join(webDir, 'package.json'))('esbuild');
const KEY = 'engine-test-key';
const SECRET = 'engine-test-secret-engine-test-secret';
const ROOM = 'meeting-engine';
// Media on two shared cores is slow: wait for what a step needs, generously.
const MEDIA_LIMIT = { timeout: 120_000, interval: 250 };
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run',
  '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required',
  // The room's candidates are on loopback, which Chromium ignores unless told otherwise.
  '--allow-loopback-in-peer-connection',
];
const ADA = 'ada~device-a';
const BEN = 'ben~device-b';

let dir;
let room;
let port = 0;
let pages;
let browser;
let ada;
let ben;
let AccessToken;

async function startRoom() {
  const { startMediaRoomServer } = await devserviceModule('./src/media/server.ts');
  room = await startMediaRoomServer({
    host: '127.0.0.1', port, apiKey: KEY, apiSecret: SECRET, recordsFile: join(dir, 'rooms.json'), autoCreate: true,
    departureTimeoutMs: 20_000, log: () => undefined,
  });
  port = room.port;
}

async function token(identity, name) {
  const t = new AccessToken(KEY, SECRET, { identity, name });
  t.addGrant({ roomJoin: true, room: ROOM, canPublish: true, canSubscribe: true, canPublishData: true });
  return t.toJwt();
}

/** Serves the bundled engine page on loopback. */
async function servePage() {
  const built = await esbuild.build({
    entryPoints: [join(webDir, 'src/calls/engine/testing/enginePage.ts')],
    bundle: true, format: 'esm', target: 'chrome110', write: false, logLevel: 'silent',
  });
  const script = built.outputFiles[0].contents;
  const server = http.createServer((req, res) => {
    if (req.url === '/') res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><meta charset="utf-8"><title>engine</title><script type="module" src="/page.js"></script>');
    else if (req.url === '/page.js') res.writeHead(200, { 'content-type': 'text/javascript' }).end(script);
    else res.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((resolve) => server.close(resolve)) };
}

async function openEngine(name) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const lines = [];
  page.on('pageerror', (e) => lines.push(`[pageerror] ${e.message}`));
  await page.goto(`${pages.origin}/`);
  await page.waitForFunction(() => 'probe' in window);
  return {
    name,
    lines,
    run: (method, ...args) => page.evaluate(([m, a]) => window.probe[m](...a), [method, args]),
  };
}

const state = (p) => p.run('state');
const personIn = (s, identity) => s.people.find((x) => x.identity === identity);

/** Waits until `viewer` decodes more of `from`'s microphone samples or camera frames than before. */
async function decoding(viewer, from, kind) {
  const field = kind === 'mic' ? 'samples' : 'frames';
  const what = `${viewer.name} decodes ${from}'s ${kind}`;
  const first = await waitFor(what, async () => {
    if (kind === 'cam') await viewer.run('show', from);
    const s = await viewer.run('inbound', from, kind);
    return s && s[field] > 0 ? s : null;
  }, MEDIA_LIMIT);
  await waitFor(`${what}, still`, async () => ((await viewer.run('inbound', from, kind))?.[field] ?? 0) > first[field], MEDIA_LIMIT);
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'moxlin-call-engine-'));
  ({ AccessToken } = await devserviceModule('livekit-server-sdk'));
  await startRoom();
  pages = await servePage();
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  ada = await openEngine('ada');
  ben = await openEngine('ben');
});

after(async () => {
  await browser?.close().catch(() => undefined);
  await pages?.close();
  await room?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('two engines join, publish microphone and camera, and decode each other', async () => {
  const options = { mic: true, cam: true, speak: true };
  assert.equal(await ada.run('join', room.url, await token(ADA, 'Ada'), options), true, ada.lines.join('\n'));
  assert.equal(await ben.run('join', room.url, await token(BEN, 'Ben'), options), true, ben.lines.join('\n'));
  for (const [p, other] of [[ada, BEN], [ben, ADA]]) {
    const s = await waitFor(`${p.name} sees the other person`, async () => {
      const now = await state(p);
      return personIn(now, other)?.cam.published && personIn(now, other)?.mic.published ? now : null;
    }, MEDIA_LIMIT);
    assert.equal(s.status, 'live');
    assert.equal(s.problem, null);
    assert.equal(s.people[0].local, true);
    assert.equal(s.mic && s.cam, true);
  }
  assert.equal(personIn(await state(ben), ADA).name, 'Ada');
  await decoding(ben, ADA, 'cam');
  await decoding(ben, ADA, 'mic');
  await decoding(ada, BEN, 'cam');
  await decoding(ada, BEN, 'mic');
  // Remote sound plays through the engine's own hidden elements.
  assert.equal(await ada.run('callAudioElements'), 1);
});

test('toggles reach the other side, and the camera choice is stored for the next call', async () => {
  const seenByBen = (kind, muted) => waitFor(`ben sees ada's ${kind} ${muted ? 'off' : 'on'}`, async () => personIn(await state(ben), ADA)?.[kind].muted === muted, MEDIA_LIMIT);
  await ada.run('flip', 'mic');
  assert.equal((await state(ada)).mic, false);
  await seenByBen('mic', true);
  await ada.run('flip', 'mic');
  await seenByBen('mic', false);

  await ada.run('flip', 'cam');
  assert.equal((await state(ada)).cam, false);
  assert.equal(await ada.run('storedCamera'), '0');
  await seenByBen('cam', true);
  await ada.run('flip', 'cam');
  await seenByBen('cam', false);
  assert.equal(await ada.run('storedCamera'), '1');
});

test('call data messages reach the others with the sender\'s name and identity', async () => {
  await ada.run('send', { k: 'hand', up: true });
  await ada.run('send', { k: 'react', e: '🎉' });
  const heard = await waitFor('ben hears ada twice', async () => {
    const list = await ben.run('heard');
    return list.length >= 2 ? list : null;
  }, MEDIA_LIMIT);
  assert.deepEqual(heard, [
    { name: 'Ada', message: { k: 'hand', up: true }, identity: ADA },
    { name: 'Ada', message: { k: 'react', e: '🎉' }, identity: ADA },
  ]);
  assert.deepEqual(await ada.run('heard'), []);
});

test('after the media room restarts, both engines reconnect and say so', async () => {
  await room.close();
  await startRoom();
  for (const p of [ada, ben]) {
    // Until the page notices the room went away it still reads live with both people, so wait
    // for the reconnect in its history as well as for the state after it.
    let history = [];
    try {
      await waitFor(`${p.name} to reconnect and be live again with both people`, async () => {
        history = await p.run('history');
        const s = await state(p);
        return history.includes('live+reconnecting') && s.status === 'live' && !s.reconnecting && s.people.length === 2;
      }, MEDIA_LIMIT);
    } catch (error) {
      throw new Error(`${error.message}; ${p.name} went through: ${history.join(' → ')}`);
    }
    assert.equal(history.at(-1), 'live');
  }
  // The data channel works again.
  await ben.run('send', { k: 'hand', up: false });
  await waitFor('ada hears ben after the restart', async () => (await ada.run('heard')).some((h) => h.identity === BEN), MEDIA_LIMIT);
  await ada.run('leave');
  assert.equal((await state(ada)).status, 'ended');
  await waitFor('ben sees ada leave', async () => (await state(ben)).people.length === 1, MEDIA_LIMIT);
});
