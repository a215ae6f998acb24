// The embedded application's files are served to the application's own pages only. A page of
// another site shown in the client (here the payment provider's, in the checkout window) must
// not be able to load them: not the signed-in application in a frame, and not its files as
// images or scripts. The provider's pages come from the loopback https stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startHost, waitFor } from './lib/host.mjs';
import { startLoopbackHttps } from './lib/loopback-https.mjs';

// Each element reports whether its file came.
const PEEK = '<!doctype html><title>peek</title><script>window.outcomes = {};</script>' +
  '<img src="app://localhost/favicon.svg" onload="outcomes.image=\'loaded\'" onerror="outcomes.image=\'refused\'">' +
  '<script src="app://localhost/appearance.js" onload="outcomes.script=\'loaded\'" onerror="outcomes.script=\'refused\'"></script>';

let provider;
let host;
let main;

before(async () => {
  provider = await startLoopbackHttps((req, res) => {
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(PEEK);
  });
  host = await startHost({ env: { QTWEBENGINE_CHROMIUM_FLAGS: provider.chromiumFlags() } });
  main = await host.mainPage();
});

after(async () => {
  await host?.stop();
  await provider?.close();
});

const settled = (page) => waitFor('both files to load or be refused', () =>
  page.evaluate(() => (window.outcomes?.image && window.outcomes?.script ? window.outcomes : null)));

test("another site's page cannot load the application's files; the application's own pages still do", async () => {
  const reply = await main.evaluate((args) => window.__MOXLIN_IPC__.invoke('open_checkout', args).then((ok) => ({ ok }), (err) => ({ err })),
    { id: randomUUID(), project: 'team-1', kind: 'billing', url: 'https://localhost/pay/peek' });
  assert.deepEqual(reply, { ok: null });
  const checkout = await host.page('https://localhost/pay/peek');
  assert.deepEqual(await settled(checkout), { image: 'refused', script: 'refused' });

  await main.evaluate(() => {
    window.outcomes = {};
    const image = document.createElement('img');
    image.onload = () => { window.outcomes.image = 'loaded'; };
    image.onerror = () => { window.outcomes.image = 'refused'; };
    image.src = 'app://localhost/favicon.svg';
    const script = document.createElement('script');
    script.onload = () => { window.outcomes.script = 'loaded'; };
    script.onerror = () => { window.outcomes.script = 'refused'; };
    script.src = '/appearance.js';
    document.body.append(image, script);
  });
  assert.deepEqual(await settled(main), { image: 'loaded', script: 'loaded' });
});
