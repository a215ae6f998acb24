// The secure checkout window in the real client: the provider's page in a window of its own
// without the bridge, its popups as further checkout windows, and one "desktop-checkout-closed"
// to the main window however the checkout ends.
//
// The dev preset's checkout hosts are "localhost" and "127.0.0.1" and its web host (where the
// return address lives) is 127.0.0.1; checkouts are https on port 443 only. The provider's pages
// come from the loopback https stand-in (lib/loopback-https.mjs).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { startHost, waitFor, sleep } from './lib/host.mjs';
import { startLoopbackHttps } from './lib/loopback-https.mjs';
import { windowsTitled, windowInfo, requestClose } from './lib/x11.mjs';

const TITLE = 'Moxlin secure checkout \u00B7 Paystack';
const PROJECT = 'team-1';
const RETURN_ADDRESS = `https://127.0.0.1/p/${PROJECT}/settings?billing=done`;

let provider;
let host;
let main;

// The provider's pages: each shows its path and offers a plain popup link and a sized popup.
function providerPage(path) {
  return `<!doctype html><title>provider ${path}</title><p id="path">${path}</p>` +
    '<a id="popup" href="https://localhost/bank/3ds" target="_blank">verify</a>' +
    '<button id="sized" onclick="window.open(\'https://localhost/bank/otp\', \'_blank\', \'popup,width=600,height=560\')">otp</button>';
}

before(async () => {
  provider = await startLoopbackHttps((req, res) => {
    res.setHeader('content-type', 'text/html; charset=utf-8');
    res.end(providerPage(req.url));
  });
  host = await startHost({ env: { QTWEBENGINE_CHROMIUM_FLAGS: provider.chromiumFlags() } });
  main = await host.mainPage();
  await main.evaluate(() => {
    window.__checkoutEvents = [];
    window.__MOXLIN_IPC__.listen('desktop-checkout-closed', (e) => window.__checkoutEvents.push(e.payload));
  });
});

after(async () => {
  await host?.stop();
  await provider?.close();
});

const checkoutEvents = (id) => main.evaluate((id) => window.__checkoutEvents.filter((e) => e.id === id), id);

async function openCheckout(id, path) {
  const reply = await main.evaluate((args) => window.__MOXLIN_IPC__.invoke('open_checkout', args).then((ok) => ({ ok }), (err) => ({ err })),
    { id, project: PROJECT, kind: 'billing', url: `https://localhost${path}` });
  assert.deepEqual(reply, { ok: null });
  const page = await host.page(`https://localhost${path}`);
  await page.waitForSelector('#path');
  return page;
}

// The popup the provider's page opens, and the X window it shows in.
async function openPopup(page, { button = '#popup', path = '/bank/3ds' } = {}) {
  const before = new Set(windowsTitled(TITLE, { onlyVisible: true }));
  await page.click(button);
  const popup = await host.page(`https://localhost${path}`);
  await popup.waitForSelector('#path');
  const id = await waitFor('the popup\'s window', () => windowsTitled(TITLE, { onlyVisible: true }).find((w) => !before.has(w)));
  return { popup, id };
}

// One event for the checkout, and still one a moment later.
async function expectOneEnding(id, returned) {
  await waitFor('the checkout-closed event', async () => (await checkoutEvents(id)).length > 0);
  await sleep(1000);
  assert.deepEqual(await checkoutEvents(id), [{ id, returned }]);
}

test('reaching the return address ends the checkout as returned and closes every checkout window', async () => {
  const id = randomUUID();
  const page = await openCheckout(id, '/pay/returned');
  assert.deepEqual(await page.evaluate(() => [typeof window.__MOXLIN_IPC__, typeof window.__MOXLIN_DESKTOP__]), ['undefined', 'undefined']);
  const [first] = windowsTitled(TITLE, { onlyVisible: true });
  assert.deepEqual([windowInfo(first).width, windowInfo(first).height], [520, 760]);
  await openPopup(page);
  assert.equal(windowsTitled(TITLE, { onlyVisible: true }).length, 2);

  // Mail and plain-http links go nowhere: not in the window, not to the user's browser.
  for (const address of ['mailto:billing@example.com', 'http://localhost/pay/insecure']) {
    await page.evaluate((a) => { window.location.href = a; }, address);
  }
  await sleep(500);
  assert.equal(page.url(), 'https://localhost/pay/returned');
  assert.deepEqual(host.openedUrls(), []);

  // Navigated after the evaluation has answered: the window closes under the page right away.
  await page.evaluate((a) => { setTimeout(() => { window.location.href = a; }, 0); }, RETURN_ADDRESS);
  await expectOneEnding(id, true);
  await waitFor('every checkout window to close', () => windowsTitled(TITLE).length === 0);
});

test('closing the checkout window by hand ends it as not returned; closing a popup alone ends nothing; popups take the size they ask for', async () => {
  const id = randomUUID();
  const page = await openCheckout(id, '/pay/closed');
  const [first] = windowsTitled(TITLE, { onlyVisible: true });
  const { id: popupWindow } = await openPopup(page);
  assert.deepEqual([windowInfo(popupWindow).width, windowInfo(popupWindow).height], [520, 760]);
  const { id: sizedWindow } = await openPopup(page, { button: '#sized', path: '/bank/otp' });
  assert.deepEqual([windowInfo(sizedWindow).width, windowInfo(sizedWindow).height], [600, 560]);

  requestClose(popupWindow);
  await waitFor('the popup to close', () => !windowsTitled(TITLE).includes(popupWindow));
  assert.ok(windowsTitled(TITLE).includes(sizedWindow));
  await sleep(1000);
  assert.deepEqual(await checkoutEvents(id), []);

  requestClose(first);
  await expectOneEnding(id, false);
  assert.deepEqual(windowsTitled(TITLE), []);
});
