// http://app.localhost is not the application here. On this platform the embedded application
// lives at app://localhost; the http form of that name is whatever listens on loopback port 80,
// any local user's server. A page served there must get nothing of the application's: not the
// main window, not the bridge, not the microphone.
//
// The test cannot take port 80 on a shared machine, so the webview of this test alone is told,
// through Chromium's own resolver switch, that app.localhost:80 is a loopback server of the
// test's; the client runs unchanged. Besides the main window, the client opens a test-build
// window labelled like a call window (so it would carry the bridge) straight at that address, as
// a page navigated there would be.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startHost, waitFor } from './lib/host.mjs';

// What the page at app.localhost tries, reported back to its server.
const PROBE = `<!doctype html><title>probe</title><script>
(async () => {
  const report = {};
  report.bridge = typeof window.__MOXLIN_IPC__;
  report.shim = window.fetch.moxlinAssetShim === true;
  if (window.__MOXLIN_IPC__) {
    report.openExternal = await window.__MOXLIN_IPC__.invoke('open_external', { url: 'https://probe.example/' })
      .then(() => 'opened', (e) => 'refused: ' + e);
  }
  // Unanswered permission requests stay pending; a grant resolves at once with the fake devices.
  report.microphone = await Promise.race([
    navigator.mediaDevices.getUserMedia({ audio: true }).then(() => 'granted', (e) => 'refused: ' + e.name),
    new Promise((r) => setTimeout(() => r('unanswered'), 3000)),
  ]);
  await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
})();
</script>`;

let server;
const requests = [];
const reports = [];
let host;
let main;

before(async () => {
  server = createServer((req, res) => {
    requests.push(req.url);
    if (req.url === '/report') {
      let body = '';
      req.on('data', (c) => { body += c; });
      req.on('end', () => { reports.push(JSON.parse(body)); res.end(); });
      return;
    }
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(PROBE);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  host = await startHost({
    env: {
      QTWEBENGINE_CHROMIUM_FLAGS: [
        `--host-resolver-rules="MAP app.localhost 127.0.0.1:${server.address().port}"`,
        '--use-fake-device-for-media-stream',
      ].join(' '),
      MOXLIN_TEST_WINDOWS: 'call-probe|http://app.localhost/in-a-call-window',
    },
  });
  main = await host.mainPage();
});

after(async () => {
  await host?.stop();
  server?.close();
});

test('a page at http://app.localhost in a bridge window gets no bridge and no microphone', async () => {
  const [report] = await waitFor('the probe page to report', () => reports.length > 0 && reports, { timeout: 30000 });
  // The bridge's script (with the window's token in it) is not even injected: its fetch shim,
  // which would run first, is absent too.
  assert.deepEqual(report, { bridge: 'undefined', shim: false, microphone: 'unanswered' });
});

test('the main window does not follow a link to http://app.localhost; the address goes to the browser', async () => {
  const address = 'http://app.localhost/from-the-main-window';
  await main.evaluate((a) => { window.location.href = a; }, address);
  await waitFor('the address to reach the default browser', () => host.openedUrls().includes(address));
  assert.ok(main.url().startsWith('app://localhost/'), main.url());
  assert.ok(!requests.includes('/from-the-main-window'), 'the main window never asked app.localhost for the page');
});
