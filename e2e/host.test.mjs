// The real client on a virtual display: its main window, the bridge from a real page, the access
// rule, the main window's close, and single instance with a deep link.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { startHost, waitFor, ASSET_ORIGIN } from './lib/host.mjs';
import { windowsTitled, windowInfo, requestClose } from './lib/x11.mjs';

let host;
let foreign;
let foreignOrigin;

before(async () => {
  foreign = createServer((req, res) => {
    res.setHeader('content-type', 'text/html');
    res.end('<!doctype html><title>elsewhere</title><p>another origin</p>');
  });
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r));
  foreignOrigin = `http://127.0.0.1:${foreign.address().port}`;
  host = await startHost({
    env: { MOXLIN_TEST_WINDOWS: `call-foreign|${foreignOrigin}/page.html;checkout-test|/signin` },
  });
});

after(async () => {
  await host?.stop();
  foreign?.close();
});

// The ports the client process listens on (the IPC socket among them).
function listeningPorts(pid) {
  const text = execFileSync('ss', ['-Hltnp'], { encoding: 'utf8' });
  return text.split('\n').filter((l) => l.includes(`pid=${pid},`)).map((l) => Number(l.split(/\s+/)[3].split(':').pop()));
}

test('the main window shows /signin from the embedded build, titled Moxlin at 1280 x 840', async () => {
  const page = await host.mainPage();
  assert.equal(page.url(), `${ASSET_ORIGIN}/signin`);
  assert.equal(await page.evaluate(() => document.querySelector('#root') !== null), true);
  const ids = await waitFor('a visible window titled Moxlin', () => windowsTitled('Moxlin', { onlyVisible: true }).at(0));
  const info = windowInfo(ids);
  assert.deepEqual([info.width, info.height], [1280, 840]);
  assert.equal(await page.evaluate(() => window.__MOXLIN_DESKTOP__), true);
  assert.equal(await page.evaluate(() => window.__MOXLIN_IPC__.windowLabel), 'main');
});

test('a page of the asset origin invokes commands with JSON and raw bytes and gets host errors as sentences', async () => {
  const page = await host.mainPage();
  const results = await page.evaluate(async () => {
    const ipc = window.__MOXLIN_IPC__;
    const settle = (p) => p.then((ok) => ({ ok }), (err) => ({ err }));
    const body = new Uint8Array(1 << 20).map((_, i) => i * 7);
    const raw = await ipc.invoke('test_raw_length', body, { headers: { 'x-test': 'piece' } });
    const bytes = await ipc.invoke('test_bytes', { size: 4096 });
    return {
      echo: await ipc.invoke('test_noop', { nested: { list: [1, 'two', null] } }),
      raw,
      bytesKind: Object.prototype.toString.call(bytes),
      bytesLength: bytes.byteLength,
      unknown: await settle(ipc.invoke('no_such_command', {})),
      missingKey: await settle(ipc.invoke('open_external', {})),
      feedback: await settle(ipc.invoke('capture_feedback_screenshot', {})),
      notBuilt: await settle(ipc.invoke('capture_sources', {})),
      screen: await ipc.invoke('screen_permission_status', {}),
      badLink: await settle(ipc.invoke('open_external', { url: 'file:///etc/passwd' })),
      link: await settle(ipc.invoke('open_external', { url: 'HTTPS://Example.COM/a?b=1' })),
    };
  });
  assert.deepEqual(results.echo, { nested: { list: [1, 'two', null] } });
  assert.equal(results.raw.length, 1 << 20);
  assert.equal(results.raw.header, 'piece');
  assert.equal(results.bytesKind, '[object ArrayBuffer]');
  assert.equal(results.bytesLength, 4096);
  assert.match(results.unknown.err, /no_such_command/);
  assert.match(results.missingKey.err, /open_external.*url/);
  assert.equal(results.feedback.err, 'unsupported');
  assert.equal(results.notBuilt.err, 'Not available in this build yet.');
  assert.equal(results.screen, true);
  assert.equal(results.badLink.err, 'This link cannot be opened');
  assert.deepEqual(results.link, { ok: null });
  await waitFor('the link in the default browser', () => host.openedUrls().includes('https://example.com/a?b=1'));
});

test('raw bodies of 0 B, 1 B, 8 MiB and 8 MiB + 1 cross the bridge whole both ways', async () => {
  const page = await host.mainPage();
  const results = await page.evaluate(async () => {
    const ipc = window.__MOXLIN_IPC__;
    const fnv1a32 = (bytes) => {
      let hash = 2166136261;
      for (let i = 0; i < bytes.length; i++) hash = Math.imul(hash ^ bytes[i], 16777619) >>> 0;
      return hash;
    };
    const out = [];
    for (const size of [0, 1, 8 * 1024 * 1024, 8 * 1024 * 1024 + 1]) {
      const body = new Uint8Array(size);
      for (let i = 0; i < size; i++) body[i] = (i * 7) & 255;
      const up = await ipc.invoke('test_raw_length', body, { headers: { 'x-test': String(size) } });
      const down = await ipc.invoke('test_bytes', { size });
      const bytes = new Uint8Array(down);
      let firstWrong = -1;
      for (let i = 0; i < bytes.length && firstWrong < 0; i++) if (bytes[i] !== i % 251) firstWrong = i;
      out.push({ size, up, expected: fnv1a32(body), downKind: Object.prototype.toString.call(down), downLength: down.byteLength, firstWrong });
    }
    // The status query may come as JSON in place of bytes: it reaches the relay, which asks for its headers.
    const json = await ipc.invoke('upload_chunk', null, { headers: {} }).then((ok) => ({ ok }), (err) => ({ err }));
    return { out, json };
  });
  for (const r of results.out) {
    assert.deepEqual(r.up, { length: r.size, checksum: r.expected, header: String(r.size) }, `page to host, ${r.size} bytes`);
    assert.equal(r.downKind, '[object ArrayBuffer]');
    assert.equal(r.downLength, r.size, `host to page, ${r.size} bytes`);
    assert.equal(r.firstWrong, -1, `host to page, ${r.size} bytes: first wrong byte`);
  }
  assert.deepEqual(results.json, { err: 'Missing upload destination' });
});

test('a page of another origin and a checkout window get no bridge, and the socket refuses strangers', async () => {
  const foreignPage = await host.page(`${foreignOrigin}/page.html`);
  await foreignPage.waitForFunction(() => document.readyState === 'complete');
  await host.mainPage();
  // The checkout window shows an application page, but without the bridge.
  const checkoutPage = await waitFor('the checkout window\'s page', async () => {
    for (const p of await host.browser.pages()) {
      if (!p.url().startsWith(`${ASSET_ORIGIN}/`)) continue;
      const bare = await p.evaluate(() => document.readyState === 'complete' && window.__MOXLIN_IPC__ === undefined);
      if (bare) return p;
    }
    return null;
  });
  for (const p of [foreignPage, checkoutPage]) {
    assert.deepEqual(await p.evaluate(() => [typeof window.__MOXLIN_IPC__, typeof window.__MOXLIN_DESKTOP__]), ['undefined', 'undefined']);
  }
  // Knocking on every port the client listens on with a guessed token: closed, never answered.
  const ports = listeningPorts(host.child.pid);
  assert.ok(ports.length > 0);
  for (const p of [foreignPage, checkoutPage]) {
    const outcomes = await p.evaluate(async (ports) => Promise.all(ports.map((port) => new Promise((resolve) => {
      const ws = new WebSocket(`ws://127.0.0.1:${port}/?token=${'0'.repeat(32)}`);
      let answered = false;
      ws.onopen = () => ws.send(JSON.stringify({ id: 1, cmd: 'test_noop', args: {} }));
      ws.onmessage = () => { answered = true; };
      ws.onclose = (e) => resolve({ port, code: e.code, answered });
      setTimeout(() => resolve({ port, code: 'open', answered }), 3000);
    }))), ports);
    for (const outcome of outcomes) {
      assert.equal(outcome.answered, false, `port ${outcome.port} answered a stranger`);
      assert.notEqual(outcome.code, 'open');
    }
  }
});

test('closing the main window hides it, the process stays, and a second start brings it back with the deep link', async () => {
  const page = await host.mainPage();
  await page.evaluate(() => {
    window.__marker = 'kept';
    window.__links = [];
    window.__MOXLIN_IPC__.listen('deep-link://new-url', (e) => window.__links.push(e.payload));
  });
  const [id] = windowsTitled('Moxlin', { onlyVisible: true });
  requestClose(id);
  await waitFor('the main window to be hidden', () => windowsTitled('Moxlin', { onlyVisible: true }).length === 0);
  assert.equal(host.child.exitCode, null);

  const second = await host.runSecond(['moxlin://open/p/1a2b3c4d/chat']);
  assert.equal(second.code, 0, second.output);
  await waitFor('the main window to come back', () => windowsTitled('Moxlin', { onlyVisible: true }).length === 1);
  const seen = await waitFor('the deep-link event', () => page.evaluate(() => (window.__links.length ? window.__links : null)));
  assert.deepEqual(seen, [['moxlin://open/p/1a2b3c4d/chat']]);
  assert.equal(await page.evaluate(() => window.__marker), 'kept');
  assert.deepEqual(await page.evaluate(() => window.__MOXLIN_IPC__.invoke('plugin:deep-link|get_current', {})), ['moxlin://open/p/1a2b3c4d/chat']);
});
