// Links inside frames: a frame may show web pages, but a link clicked inside it that uses
// another program's scheme, or a mail link that asks for an attachment, must never reach the
// desktop's opener, whether the frame sits in the checkout window (a bank's page embedded by the
// payment provider) or in the main window.
//
// The private user's default handler for web and mail addresses records what it is handed
// (lib/host.mjs); the test makes it the handler of a made-up scheme too, so an address of that
// scheme handed to the desktop would be recorded as well. The provider's pages come from the
// loopback https stand-in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { appendFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, waitFor, sleep } from './lib/host.mjs';
import { startLoopbackHttps } from './lib/loopback-https.mjs';

const CUSTOM = 'mxtest://pay/4242';
const MAIL = 'mailto:bank@example.com?attach=/etc/passwd';

let provider;
let host;
let main;

const LINKS = { custom: CUSTOM, mail: MAIL };

// One frame per link: a frame whose link was followed may show an error page afterwards.
function page(path) {
  const link = /^\/bank\/(custom|mail)$/.exec(path)?.[1];
  if (link) return `<!doctype html><title>bank</title><a id="go" href="${LINKS[link]}">${link}</a>`;
  return `<!doctype html><title>provider ${path}</title><p id="path">${path}</p>` +
    Object.keys(LINKS).map((l) => `<iframe src="https://localhost/bank/${l}" width="300" height="100"></iframe>`).join('');
}

before(async () => {
  provider = await startLoopbackHttps((req, res) => {
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(page(req.url));
  });
  host = await startHost({ env: { QTWEBENGINE_CHROMIUM_FLAGS: provider.chromiumFlags() } });
  // The recorder also stands for the program that owns the made-up scheme.
  appendFileSync(join(host.env.XDG_CONFIG_HOME, 'mimeapps.list'), 'x-scheme-handler/mxtest=record-browser.desktop\n');
  main = await host.mainPage();
});

after(async () => {
  await host?.stop();
  await provider?.close();
});

function bankFrame(p, link) {
  return waitFor(`the bank frame with the ${link} link`, async () => {
    const frame = p.frames().find((f) => f.url() === `https://localhost/bank/${link}`);
    return frame && (await frame.$('#go').catch(() => null)) ? frame : null;
  });
}

// Real clicks: the engine hands unknown schemes to the desktop only after a user gesture.
async function clickBankLinks(p) {
  for (const link of Object.keys(LINKS)) await (await bankFrame(p, link)).click('#go');
}

// A mail link from the main window's own page goes to the opener through the same desktop
// handler, after the clicks. The clicks' hand-offs take about as long as the marker's, but start
// their way independently; so the test waits for the marker and then three times as long again
// as the marker took, which scales with the machine's load.
async function openedSince(count) {
  const marker = `mailto:marker-${randomUUID()}@example.com`;
  const started = Date.now();
  await main.evaluate((address) => { window.location.href = address; }, marker);
  await waitFor('the marker to reach the opener', () => host.openedUrls().includes(marker));
  await sleep(Math.max(500, 3 * (Date.now() - started)));
  return host.openedUrls().slice(count).filter((url) => url !== marker);
}

test('links in a frame of the checkout window reach neither the window nor the opener', async () => {
  const reply = await main.evaluate((args) => window.__MOXLIN_IPC__.invoke('open_checkout', args).then((ok) => ({ ok }), (err) => ({ err })),
    { id: randomUUID(), project: 'team-1', kind: 'billing', url: 'https://localhost/pay/framed' });
  assert.deepEqual(reply, { ok: null });
  const before = host.openedUrls().length;
  const checkout = await host.page('https://localhost/pay/framed');
  await clickBankLinks(checkout);
  assert.deepEqual(await openedSince(before), []);
});

test('links in a frame of the main window reach neither the window nor the opener', async () => {
  const before = host.openedUrls().length;
  // The application's own page may frame https pages only (its content security policy); the
  // bank's frames sit inside such a page, where that policy no longer reaches.
  await main.evaluate(() => {
    const frame = document.createElement('iframe');
    frame.src = 'https://localhost/pay/framed';
    frame.width = '700';
    document.body.prepend(frame);
  });
  await clickBankLinks(main);
  assert.deepEqual(await openedSince(before), []);
  assert.ok(main.url().startsWith('app://localhost/'));
});
