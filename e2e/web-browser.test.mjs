// The web application in a browser (Debian's Chromium driven by playwright-core), served from
// its built files with an index fallback: routes load directly, redirects replace the address,
// and the public shared-link page stands outside the application frame. The service is played
// by the test through request interception.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowserProfile } from './lib/browser.mjs';
import { serveWebApp } from './lib/web-server.mjs';

const API_ORIGIN = 'http://127.0.0.1:5180';
const TEAM = { id: 'w-1', short_id: '1a2b3c4d', name: 'Team', main_access: true, sub_projects: [] };

let site;
let browser;
let context;

before(async () => {
  site = await serveWebApp();
  browser = await launchBrowserProfile();
  context = browser.context;
  // The service: one workspace; anything else is not found.
  await context.route(`${API_ORIGIN}/**`, (route) => {
    const path = new URL(route.request().url()).pathname.replace('/api/v1', '');
    const cors = { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*' };
    if (route.request().method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    if (path === `/projects/${TEAM.short_id}` || path === `/projects/${TEAM.short_id}-team`) {
      return route.fulfill({ status: 200, headers: cors, json: { project: TEAM } });
    }
    return route.fulfill({ status: 404, headers: cors, json: { code: 'not_found', message: 'Not found.' } });
  });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

async function visit(path) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${site.origin}${path}`);
  return { page, errors };
}

const pathOf = (page) => {
  const url = new URL(page.url());
  return url.pathname + url.search;
};

test('a path no route knows is replaced by /', async () => {
  const { page, errors } = await visit('/nothing');
  await page.waitForURL(`${site.origin}/`);
  await page.locator('[data-page="landing"]').waitFor();
  // The router counts its entries: a replacement keeps the first one.
  assert.equal(await page.evaluate(() => history.state?.idx), 0, 'the unknown path was replaced, not kept in history');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a workspace address without a tab goes to its home', async () => {
  const { page, errors } = await visit('/p/1a2b3c4d');
  await page.waitForURL(`${site.origin}/p/1a2b3c4d/home`);
  await page.locator('.workspace [data-page="home"]').waitFor();
  assert.equal(pathOf(page), '/p/1a2b3c4d/home');
  assert.equal(await page.evaluate(() => history.state?.idx), 0, 'the redirect replaced the address');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a fresh load of a deep workspace address renders its chat route', async () => {
  const { page, errors } = await visit('/p/1a2b3c4d-team/chat');
  await page.locator('.app-frame .workspace[data-workspace-ref="1a2b3c4d-team"] [data-page="chat"]').waitFor();
  assert.equal(pathOf(page), '/p/1a2b3c4d-team/chat');
  assert.equal(await page.locator('h1').first().textContent(), 'Chat');
  assert.deepEqual(errors, []);
  await page.close();
});

test('/share/<token> renders the public shared-link page outside the application', async () => {
  const { page, errors } = await visit('/share/abc');
  await page.locator('[data-page="share"]').waitFor();
  assert.equal(await page.locator('.app-frame').count(), 0);
  assert.equal(await page.locator('.flash-toast').count(), 0);
  assert.equal(pathOf(page), '/share/abc');

  await page.goto(`${site.origin}/share/files/abc`);
  await page.locator('.app-frame [data-page="shared-file"]').waitFor();
  assert.deepEqual(errors, []);
  await page.close();
});
