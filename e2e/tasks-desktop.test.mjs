// The task board with one member in the real desktop client and one in a browser: Ben moves a
// card to the next stage with the keyboard in Chromium; Ada's board in moxlin-desktop shows it
// in its new column over the realtime channel, without a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { ASSET_ORIGIN, startHost, waitFor } from './lib/host.mjs';
import { browserMember, signInHost, WORKSPACE } from './lib/chatMembers.mjs';

let stack;
let host;
let main;
let ben;

before(async () => {
  stack = await startDevStack();
  host = await startHost();
  main = await host.mainPage();
  ben = await browserMember(stack, 'ben');
});

after(async () => {
  await ben?.close();
  await host?.stop();
  await stack?.stop();
});

/** The stage (column label) each card title sits in on the host's board. */
const hostColumns = () =>
  main.evaluate(() => Object.fromEntries([...document.querySelectorAll('.task-card')].map((c) => [c.querySelector('.task-title')?.textContent, c.closest('[data-stage-id]')?.getAttribute('aria-label')])));

test('a card moved in the browser moves live on the desktop client\'s board', async () => {
  await signInHost(stack, main, 'ada');
  await main.goto(`${ASSET_ORIGIN}/p/${WORKSPACE}/tasks?view=board`);
  await main.waitForSelector('.task-board .task-card', { timeout: 30_000 });
  await waitFor('the live connection in the host', () => main.evaluate(() => document.querySelector('.status-connection')?.textContent === 'Connected'), { timeout: 30_000 });

  await ben.page.goto(`${stack.apiOrigin}/p/${WORKSPACE}/tasks?view=board`);
  const first = ben.page.locator('[data-stage-id] .task-card').first();
  await first.waitFor({ timeout: 20_000 });
  const title = (await first.locator('.task-title').textContent()).trim();
  const [from, to] = await first.evaluate((c) => {
    const column = c.closest('[data-stage-id]');
    return [column.getAttribute('aria-label'), column.nextElementSibling?.getAttribute('aria-label')];
  });
  assert.ok(to, 'the first column has a column after it');
  await waitFor('the card in its first column on the host', async () => (await hostColumns())[title] === from);

  await main.evaluate(() => {
    window.__notReloaded = true;
  });
  const moved = ben.page.waitForResponse((r) => r.url().endsWith('/move') && r.request().method() === 'POST');
  await first.focus();
  await ben.page.keyboard.press('Alt+ArrowRight');
  assert.equal((await moved).status(), 200);

  await waitFor('the card in its new column on the host', async () => (await hostColumns())[title] === to, { timeout: 20_000 });
  assert.equal(await main.evaluate(() => window.__notReloaded), true, 'it moved without a reload');
  assert.deepEqual(ben.errors, []);
});
