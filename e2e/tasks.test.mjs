// The task board in browser mode: two seeded members of one workspace, each in their own
// Chromium profile, against the real dev stack. One moves a card to the next stage with the
// keyboard; the other's board shows it in its new column over the realtime channel, without a
// reload, and the moved card keeps its place after the mover reloads.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { browserMember, WORKSPACE } from './lib/chatMembers.mjs';

let stack;
const members = [];

before(async () => {
  stack = await startDevStack();
});

after(async () => {
  for (const member of members) await member.close();
  await stack?.stop();
});

async function browserFor(key) {
  const member = await browserMember(stack, key);
  members.push(member);
  return member;
}

const column = (page, name) => page.getByRole('region', { name, exact: true });
const card = (page, title) => page.locator('.task-card', { hasText: title });

/** Opens the board and resolves once its realtime socket has said `ready`. */
async function openBoard(page) {
  const ready = new Promise((resolve) => {
    page.on('websocket', (socket) => {
      socket.on('framereceived', (frame) => {
        if (typeof frame.payload === 'string' && frame.payload.includes('"ready"')) resolve();
      });
    });
  });
  await page.goto(`${stack.apiOrigin}/p/${WORKSPACE}/tasks?view=board`);
  await page.locator('.task-board .task-card').first().waitFor({ timeout: 20_000 });
  await ready;
}

test('a card moved on the board reaches the other member live, and stays there after a reload', async () => {
  const ada = await browserFor('ada');
  const ben = await browserFor('ben');
  await openBoard(ada.page);
  await openBoard(ben.page);

  // The first card of To do, whichever the seed put there.
  const first = ada.page.locator('[data-stage-id] .task-card').first();
  const title = (await first.locator('.task-title').textContent()).trim();
  const from = await first.evaluate((c) => c.closest('[data-stage-id]').getAttribute('aria-label'));
  const to = await first.evaluate((c) => c.closest('[data-stage-id]').nextElementSibling?.getAttribute('aria-label'));
  assert.ok(to, 'the first column has a column after it');
  await card(ben.page, title).waitFor();
  assert.equal(await column(ben.page, from).locator('.task-card', { hasText: title }).count(), 1);

  await ben.page.evaluate(() => {
    window.__notReloaded = true;
  });
  const moved = ada.page.waitForResponse((r) => r.url().endsWith('/move') && r.request().method() === 'POST');
  await first.focus();
  await ada.page.keyboard.press('Alt+ArrowRight');
  assert.equal((await moved).status(), 200);
  await column(ada.page, to).locator('.task-card', { hasText: title }).waitFor({ timeout: 20_000 });

  await column(ben.page, to).locator('.task-card', { hasText: title }).waitFor({ timeout: 20_000 });
  assert.equal(await column(ben.page, from).locator('.task-card', { hasText: title }).count(), 0);
  assert.equal(await ben.page.evaluate(() => window.__notReloaded), true, 'it moved without a reload');

  await ada.page.reload();
  await column(ada.page, to).locator('.task-card', { hasText: title }).waitFor({ timeout: 20_000 });
  assert.deepEqual([...ada.errors, ...ben.errors], []);
});
