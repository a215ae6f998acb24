// Desktop sign-in end to end: the real client against the dev stack, with a Chromium the test
// drives as the user's default browser.
//
// The client's default browser is the private user's recorder (lib/host.mjs): it writes what the
// client hands it into a file, and the test opens that in its own Chromium
// (lib/system-browser.mjs), as the default browser would. For a sign-in that is a forwarding page
// of the user's own, not the address itself (lib/sign-in-hand-off.mjs). The provider's sign-in page
// is the Auth emulator's own provider page, which stands in for Google's here: the test adds an
// account with an email on it and signs in. From there on every step is the product's: the
// browser returns to /signin/desktop, which posts the return form to the client's loopback
// listener, and the client signs in with the link it got back.
//
// The one thing faked is Google's script loader, which the identity provider's web client and
// the emulator's helper iframe fetch from apis.google.com (no route to it here); see
// lib/system-browser.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { startHost, waitFor } from './lib/host.mjs';
import { handedSignIn } from './lib/sign-in-hand-off.mjs';
import { launchSystemBrowser, signInOnEmulatorProviderPage } from './lib/system-browser.mjs';

const GRACE = { email: 'grace.field@example.test', name: 'Grace Field' };

let stack;
let host;
let main;
let browser;

before(async () => {
  stack = await startDevStack();
  host = await startHost();
  main = await host.mainPage();
  browser = await launchSystemBrowser();
});

after(async () => {
  await browser?.close();
  await host?.stop();
  await stack?.stop();
});

const text = (page) => page.evaluate(() => document.body.innerText);

// A real click on the first button of the page whose text begins with `label`.
async function clickButton(page, label) {
  const handle = await waitFor(`a "${label}" button`, async () => {
    const [button] = await page.$x(`//button[starts-with(normalize-space(.), ${JSON.stringify(label)})]`);
    return button && (await button.evaluate((b) => !b.disabled)) ? button : null;
  });
  await handle.click();
}

const waitForText = (page, sentence) =>
  waitFor(`"${sentence}" in the main window`, async () => (await text(page)).includes(sentence));


test('cancelling while "Signing you in…" shows returns to the sign-in choices with no message and closes the return', async () => {
  await main.waitForSelector('[data-page="signin"]');
  const opened = host.openedUrls().length;
  await clickButton(main, 'Continue with Google');
  await waitForText(main, 'Signing you in…');
  const address = new URL((await handedSignIn(host, opened)).address);
  const callback = address.searchParams.get('callback');

  await clickButton(main, 'Cancel sign-in');
  await waitFor('the sign-in choices again', async () => !(await text(main)).includes('Signing you in…'));
  await waitFor('Continue with Google to be usable again', async () => {
    const [button] = await main.$x("//button[starts-with(normalize-space(.), 'Continue with Google')]");
    return button && button.evaluate((b) => !b.disabled);
  });
  const messages = await main.$$eval('[role="alert"], [role="status"], .signin-failure', (nodes) => nodes.map((n) => n.textContent.trim()).filter(Boolean));
  assert.deepEqual(messages, [], 'a cancelled sign-in says nothing');

  // The client stopped listening: the browser page's return has nowhere to go.
  const late = await fetch(callback, { method: 'POST', body: new URLSearchParams({ uid: 'u', state: address.searchParams.get('state'), email: 'a@b', link: 'x' }) })
    .then((r) => r.status, (e) => e.cause?.code ?? 'failed');
  assert.equal(late, 'ECONNREFUSED');
});

test('Continue with Google signs in through the default browser and the client ends signed in on that account', async () => {
  await main.waitForSelector('[data-page="signin"]');
  const opened = host.openedUrls().length;
  await clickButton(main, 'Continue with Google');
  await waitForText(main, 'Signing you in…');

  const { page: handed, address } = await handedSignIn(host, opened);
  const url = new URL(address);
  assert.equal(`${url.origin}${url.pathname}`, `${stack.apiOrigin}/signin/desktop`);
  assert.equal(url.searchParams.get('provider'), 'google');
  assert.match(url.searchParams.get('callback'), /^http:\/\/127\.0\.0\.1:\d+\/callback$/);
  assert.match(url.searchParams.get('state'), /^[0-9a-f]{64}$/);
  // The main window offers the same address for pasting, once the client has told the page.
  const offered = await waitFor('the sign-in address in the main window', () =>
    main.$eval('input[readonly]', (input) => input.value || null).catch(() => null));
  assert.equal(offered, address);

  // The browser opens what it was handed, which sends it on to the sign-in address.
  const page = await browser.context.newPage();
  await page.goto(handed);
  await signInOnEmulatorProviderPage(page, GRACE);
  // Back on /signin/desktop the page hands the account to the client, whose return page shows.
  await page.getByRole('heading', { name: 'Return to Moxlin' }).waitFor({ timeout: 30_000 });
  assert.equal(new URL(page.url()).origin, new URL(url.searchParams.get('callback')).origin);

  // The client signed in with the link it got back: its account menu shows Grace.
  const name = await waitFor('the signed-in account in the main window', () =>
    main.$eval('.account-menu-trigger .account-name', (n) => n.textContent).catch(() => null), { timeout: 30_000 });
  assert.equal(name, GRACE.name);
  const [welcome] = await main.$x("//*[@role='dialog'][.//*[contains(., 'Welcome to Moxlin')]]//button[normalize-space(.)='Continue']");
  if (welcome) await welcome.click();
  await main.click('.account-menu-trigger');
  const shown = await (await main.waitForSelector('.account-menu-list .account-current')).evaluate((n) => n.textContent);
  assert.ok(shown.includes(GRACE.email), `the account menu names ${GRACE.email}: ${shown}`);
  assert.deepEqual(browser.errors, []);
});
