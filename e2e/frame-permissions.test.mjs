// The client answers the microphone and camera itself only for the application's own pages. A
// frame of another site inside the application's page (even one the page lets use the
// microphone) asks as that site, and gets the webview's own handling, which here answers
// nothing. The frame's page comes from the loopback https stand-in; the devices are Chromium's
// fake ones.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, waitFor } from './lib/host.mjs';
import { startLoopbackHttps } from './lib/loopback-https.mjs';

// Unanswered requests stay pending; a grant resolves at once with the fake devices.
const ASK = `<!doctype html><title>ask</title><script>
window.outcome = null;
Promise.race([
  navigator.mediaDevices.getUserMedia({ audio: true }).then(() => 'granted', (e) => 'refused: ' + e.name),
  new Promise((r) => setTimeout(() => r('unanswered'), 3000)),
]).then((o) => { window.outcome = o; });
</script>`;

let provider;
let host;
let main;

before(async () => {
  provider = await startLoopbackHttps((req, res) => {
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(ASK);
  });
  host = await startHost({ env: { QTWEBENGINE_CHROMIUM_FLAGS: `${provider.chromiumFlags()} --use-fake-device-for-media-stream` } });
  main = await host.mainPage();
});

after(async () => {
  await host?.stop();
  await provider?.close();
});

test("a frame of another site in the application's page does not get the microphone the application gets", async () => {
  await main.evaluate(() => {
    const frame = document.createElement('iframe');
    frame.src = 'https://localhost/ask';
    frame.allow = 'microphone; camera';
    document.body.prepend(frame);
  });
  const frame = await waitFor('the frame to load', () => main.frames().find((f) => f.url() === 'https://localhost/ask'));
  const asked = await waitFor('the frame to hear back', () => frame.evaluate(() => window.outcome), { timeout: 30000 });

  // The application's own page, asking the same way, gets it.
  const own = await main.evaluate(() => navigator.mediaDevices.getUserMedia({ audio: true }).then(() => 'granted', (e) => 'refused: ' + e.name));
  assert.deepEqual({ frame: asked, page: own }, { frame: 'unanswered', page: 'granted' });
});
