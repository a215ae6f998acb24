// Email-link sign-in across two browsers, in browser mode against the dev stack: the link is
// asked for in one browser and opened in another (a second Chromium with a profile of its own),
// which shows the relay code; typing the code in the first browser signs the first one in.
// The Auth emulator does not send mail: the test reads the link from the emulator's list of the
// mails it would have sent, as the user would read it from their inbox.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { emailedSignInLinks, launchSystemBrowser } from './lib/system-browser.mjs';

const PROJECT_ID = 'demo-moxlin';
// The service's own sentence for a code that does not open the kept link, shown as is.
const WRONG_CODE = 'That code is not right. Check the code shown where you opened the link and try again.';

let stack;
const browsers = [];

before(async () => {
  stack = await startDevStack();
});

after(async () => {
  for (const b of browsers) await b.close();
  await stack?.stop();
});

async function newBrowser() {
  const b = await launchSystemBrowser();
  browsers.push(b);
  return b;
}

const user = (key) => {
  const found = stack.users.find((u) => u.key === key);
  assert.ok(found, `the seed has a user "${key}"`);
  return found;
};

// Asks for a link on the sign-in page; returns the page, now on "Check your email".
async function askForLink(browser, email) {
  const page = await browser.context.newPage();
  await page.goto(`${stack.apiOrigin}/signin`);
  await page.getByLabel('Your email').fill(email);
  await page.getByRole('button', { name: 'Email me a link' }).click();
  await page.getByRole('heading', { name: 'Check your email' }).waitFor({ timeout: 20_000 });
  return page;
}

async function theLink(email) {
  const links = await emailedSignInLinks(stack.emulatorHost, PROJECT_ID, email);
  assert.equal(links.length, 1, `one sign-in link was mailed to ${email}`);
  return links[0];
}

async function shownAccount(page) {
  const name = page.locator('.account-menu-trigger .account-name');
  await name.waitFor({ timeout: 20_000 });
  return name.textContent();
}

test('a link opened in another browser shows a code there, and typing it in the first browser signs the first in', async () => {
  const ada = user('ada');
  const first = await newBrowser();
  const second = await newBrowser();
  const asking = await askForLink(first, ada.email);
  const link = await theLink(ada.email);

  const elsewhere = await second.context.newPage();
  await elsewhere.goto(link);
  await elsewhere.getByRole('heading', { name: 'Type this code where you asked for the link' }).waitFor({ timeout: 20_000 });
  assert.equal(new URL(elsewhere.url()).pathname, '/signin/finish');
  const code = (await elsewhere.locator('.signin-code').textContent()).trim();
  assert.match(code, /^\d{6}$/);

  await asking.getByLabel('Code from the link').fill(code);
  await asking.getByRole('button', { name: 'Sign in', exact: true }).click();
  assert.equal(await shownAccount(asking), ada.name);

  // Opening the link signed nobody in over there.
  assert.equal(await elsewhere.evaluate(() => localStorage.getItem('moxlin.accounts')), null);
  assert.deepEqual([...first.errors, ...second.errors], []);
});

test('a wrong code is refused with the service message and signs nobody in', async () => {
  const ben = user('ben');
  const first = await newBrowser();
  const second = await newBrowser();
  const asking = await askForLink(first, ben.email);
  const elsewhere = await second.context.newPage();
  await elsewhere.goto(await theLink(ben.email));
  const code = (await elsewhere.locator('.signin-code').textContent({ timeout: 20_000 })).trim();
  const wrong = String((Number(code) + 1) % 1_000_000).padStart(6, '0');

  await asking.getByLabel('Code from the link').fill(wrong);
  await asking.getByRole('button', { name: 'Sign in', exact: true }).click();
  const alert = asking.getByRole('alert');
  await alert.waitFor({ timeout: 20_000 });
  assert.equal((await alert.textContent()).trim(), WRONG_CODE);
  assert.equal(await asking.locator('.account-menu-trigger').count(), 0);

  // The right code still works afterwards.
  await asking.getByLabel('Code from the link').fill(code);
  await asking.getByRole('button', { name: 'Sign in', exact: true }).click();
  assert.equal(await shownAccount(asking), ben.name);
});

test('the same link opened in the browser that asked for it signs in there directly', async () => {
  const cleo = user('cleo');
  const only = await newBrowser();
  await askForLink(only, cleo.email);
  const page = await only.context.newPage();
  await page.goto(await theLink(cleo.email));
  assert.equal(await shownAccount(page), cleo.name);
  assert.equal(await page.getByText('Type this code where you asked for the link').count(), 0);
});

test("the check-email view leads to the dev stack's mailbox, whose link signs in there", async () => {
  const dev = user('dev');
  const only = await newBrowser();
  const asking = await askForLink(only, dev.email);
  const [mailbox] = await Promise.all([
    only.context.waitForEvent('page'),
    asking.getByRole('link', { name: 'dev mailbox' }).click(),
  ]);
  await mailbox.waitForLoadState();
  assert.equal(mailbox.url(), `${stack.apiOrigin}/dev/mail`);
  const row = mailbox.getByRole('row').filter({ hasText: dev.email });
  await row.getByRole('link').click();
  assert.equal(await shownAccount(mailbox), dev.name);
});
