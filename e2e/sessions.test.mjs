// Sessions for several accounts in browser mode: Debian's Chromium (playwright-core) against the
// real dev stack (the Auth emulator, a freshly seeded devservice serving the built web app).
// Accounts are signed in through the dev build's password hook, which finishes a sign-in exactly
// as the sign-in page does; everything after that (tokens, /me, the directory, other tabs) is the
// real road.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { answerWelcome, launchBrowserProfile } from './lib/browser.mjs';
import { startDevStack } from './lib/devstack.mjs';

const FIVE_ACCOUNTS = 'You can be signed in to up to 5 accounts here. Sign out of one first.';

let stack;
const browsers = [];

before(async () => {
  stack = await startDevStack({ testControls: true });
});

after(async () => {
  for (const browser of browsers) await browser.close();
  await stack?.stop();
});

// Each test gets its own browser profile, so its accounts and storage are its own.
async function newBrowserProfile() {
  const browser = await launchBrowserProfile('moxlin-sessions-');
  browsers.push(browser);
  return browser.context;
}

async function open(context, path) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${stack.apiOrigin}${path}`);
  return { page, errors };
}

const user = (key) => {
  const found = stack.users.find((u) => u.key === key);
  assert.ok(found, `the seed has a user "${key}"`);
  return found;
};

// The account the tab shows, once its session is signed in. A first sign-in of a seeded user
// also asks the product news question; it is answered here (left off) as a user would.
async function shownAccount(page) {
  const name = page.locator('.account-menu-trigger .account-name');
  await name.waitFor({ timeout: 20_000 });
  await answerWelcome(page);
  return name.textContent();
}

// Signs `key` in on the slot the sign-in page would use. Returns how the sign-in ended, or
// 'loaded' when it ended by loading the page for the account's slot (the evaluation's page is
// gone then).
async function signInHere(page, key) {
  const { email, password } = user(key);
  await page.waitForFunction(() => Boolean(window.__MOXLIN_TEST__), null, { timeout: 20_000 });
  try {
    return await page.evaluate(([e, p]) => window.__MOXLIN_TEST__.signInWithPassword(e, p).then((r) => r.completion.kind), [email, password]);
  } catch (error) {
    if (/context was destroyed|navigat/i.test(String(error))) return 'loaded';
    throw error;
  }
}

const tabSlot = (page) => page.evaluate(() => sessionStorage.getItem('moxlin.slot'));

async function openAccountMenu(page) {
  await page.locator('.account-menu-trigger').click();
  return page.getByRole('menu', { name: 'Account' });
}

// Adds an account through the menu, as a user would: the menu reserves a slot and opens the
// sign-in page, where the account signs in.
async function addAccount(page, key) {
  const menu = await openAccountMenu(page);
  await menu.getByRole('menuitem', { name: 'Add another account' }).click();
  await page.waitForURL((url) => url.pathname === '/signin' && url.searchParams.get('add') === '1');
  await signInHere(page, key);
  await page.waitForFunction((name) => document.querySelector('.account-menu-trigger .account-name')?.textContent === name, user(key).name, { timeout: 20_000 });
  await shownAccount(page);
  return Number(await tabSlot(page));
}

test('signing out in one tab makes the other tab on the same account reload', async () => {
  const context = await newBrowserProfile();
  const a = await open(context, '/signin');
  await signInHere(a.page, 'ada');
  assert.equal(await shownAccount(a.page), user('ada').name);

  const b = await open(context, '/');
  assert.equal(await shownAccount(b.page), user('ada').name, 'the second tab shows the same account');
  await b.page.evaluate(() => {
    window.__beforeSignOut = true;
  });

  const menu = await openAccountMenu(a.page);
  await menu.getByRole('menuitem', { name: 'Sign out' }).click();

  // The other tab notices the changed sign-in and loads again, now signed out.
  await b.page.waitForFunction(() => window.__beforeSignOut === undefined, null, { timeout: 20_000 });
  await b.page.waitForLoadState();
  assert.equal(await b.page.locator('.account-menu-trigger').count(), 0, 'no account is shown after the reload');
  assert.equal(await b.page.evaluate(() => localStorage.getItem('moxlin.session')), null, 'the session hint is gone');
  assert.deepEqual([...a.errors, ...b.errors], []);
});

test('account= picks that account in a new tab and leaves the address; a sixth account is refused', async () => {
  const context = await newBrowserProfile();
  const { page, errors } = await open(context, '/signin');
  await signInHere(page, 'ada');
  await shownAccount(page);
  const added = [];
  for (const key of ['ben', 'cleo', 'dev', 'eli']) added.push(await addAccount(page, key));
  assert.deepEqual(added, [1, 2, 3, 4], 'each added account took the lowest free slot');

  const directory = await page.evaluate(() => JSON.parse(localStorage.getItem('moxlin.accounts')));
  assert.deepEqual(directory.map((e) => [e.slot, e.email]), [
    [0, user('ada').email],
    [1, user('ben').email],
    [2, user('cleo').email],
    [3, user('dev').email],
    [4, user('eli').email],
  ]);

  // Slot 2 belongs to Cleo: a new tab opened with her service id shows her, not the last slot.
  const cleo = await open(context, `/?account=${user('cleo').id}`);
  assert.equal(await shownAccount(cleo.page), user('cleo').name);
  assert.equal(new URL(cleo.page.url()).searchParams.has('account'), false, 'the parameter is removed from the address');
  assert.equal(await tabSlot(cleo.page), '2');

  // A sixth account has no slot left.
  const before = page.url();
  const menu = await openAccountMenu(page);
  await menu.getByRole('menuitem', { name: 'Add another account' }).click();
  await page.getByRole('status').filter({ hasText: FIVE_ACCOUNTS }).waitFor();
  assert.equal(page.url(), before, 'the page stays where it was');
  assert.deepEqual([...errors, ...cleo.errors], []);
});

test('signing in an account that is already signed in adds no second entry', async () => {
  const context = await newBrowserProfile();
  const { page, errors } = await open(context, '/signin');
  await signInHere(page, 'ada');
  await shownAccount(page);
  await addAccount(page, 'ben');

  const menu = await openAccountMenu(page);
  await menu.getByRole('menuitem', { name: 'Add another account' }).click();
  await page.waitForURL((url) => url.pathname === '/signin');
  assert.equal(await signInHere(page, 'ben'), 'duplicate', 'the duplicate is reported, not added');
  const directory = await page.evaluate(() => JSON.parse(localStorage.getItem('moxlin.accounts')));
  assert.deepEqual(directory.map((e) => e.email), [user('ada').email, user('ben').email]);
  assert.deepEqual(errors, []);
});

test('a /me answer slower than 15 seconds leaves the session in error with the connection screen', async () => {
  const context = await newBrowserProfile();
  const { page } = await open(context, '/signin');
  await signInHere(page, 'fay');
  await shownAccount(page);

  const hold = (ms) =>
    fetch(`${stack.apiOrigin}/__test/delay`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ method: 'GET', path: '/api/v1/me', ms }),
    });
  assert.equal((await hold(16_000)).status, 204);
  try {
    await page.reload();
    const heading = page.getByRole('heading', { name: "We couldn't reach Moxlin" });
    await heading.waitFor({ timeout: 25_000 });
    assert.equal(await page.locator('.account-menu-trigger').count(), 0);
  } finally {
    await hold(0);
  }

  // With the service answering again, "Try again" loads the session.
  await page.getByRole('button', { name: 'Try again' }).click();
  assert.equal(await shownAccount(page), user('fay').name);
});
