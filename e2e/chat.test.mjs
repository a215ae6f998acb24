// The chat road in browser mode: two seeded members of one workspace, each in their own
// Chromium profile, against the real dev stack (the Auth emulator and a freshly seeded
// devservice serving the built web app). One writes in team chat; the other sees it arrive over
// the realtime channel, and again after a reload from the device's message store. A message
// sent while the service cannot be reached stays "Not sent." until "Try again" delivers it once.
// "Unreachable" is played by aborting the page's requests to that one address (Playwright
// interception), which the page meets exactly as a failed network connection.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { browserMember, openTeamChatInBrowser as openTeamChat, seededUser, shownInBrowser as shown, writeInBrowser as write } from './lib/chatMembers.mjs';

const SEND_PATH = /\/api\/v1\/conversations\/[^/]+\/messages$/;
const PAGE_PATH = /\/api\/v1\/conversations\/[^/]+\/messages\?/;

let stack;
const members = [];

before(async () => {
  stack = await startDevStack();
});

after(async () => {
  for (const member of members) await member.close();
  await stack?.stop();
});

const user = (key) => seededUser(stack, key);

async function browserFor(key) {
  const member = await browserMember(stack, key);
  members.push(member);
  return member;
}

test('a message in team chat reaches the other member live, stays after a reload, and an unsent one goes once on "Try again"', async () => {
  const ada = await browserFor('ada');
  const ben = await browserFor('ben');
  // The seqs Ben's page marked delivered: it does so right after writing its list to the store.
  const delivered = [];
  ben.page.on('request', (request) => {
    if (request.method() === 'POST' && /\/delivered$/.test(request.url())) delivered.push(JSON.parse(request.postData()).seq);
  });
  await openTeamChat(stack, ada.page);
  await openTeamChat(stack, ben.page);
  assert.equal(ada.page.url().split('/chat/')[1], ben.page.url().split('/chat/')[1], 'both opened the same conversation');

  // Live: Ben's page shows Ada's message without loading again.
  const hello = `Hello from Ada ${Date.now()}`;
  await ben.page.evaluate(() => {
    window.__notReloaded = true;
  });
  await write(ada.page, hello);
  await shown(ben.page, hello).waitFor({ timeout: 20_000 });
  assert.equal(await ben.page.evaluate(() => window.__notReloaded), true, 'it arrived without a reload');
  assert.equal(await shown(ben.page, hello).locator('.message-author').textContent(), user('ada').name);
  assert.equal(await ada.page.getByRole('textbox', { name: 'Message' }).inputValue(), '', 'the composer is cleared');

  // After a reload the message comes from the device's store: the service's history pages are
  // refused for this load, so nothing else could show it.
  const helloSeq = Number(await shown(ben.page, hello).getAttribute('data-seq'));
  for (let i = 0; i < 100 && !delivered.includes(helloSeq); i++) await new Promise((r) => setTimeout(r, 100));
  assert.ok(delivered.includes(helloSeq), 'the list with the new message was stored (and marked delivered)');
  await ben.page.route(PAGE_PATH, (route) => route.abort('connectionrefused'));
  await ben.page.reload();
  await shown(ben.page, hello).waitFor({ timeout: 20_000 });
  await ben.page.unroute(PAGE_PATH);

  // Unreachable: Ada's send fails and the message stays, marked "Not sent.".
  const offline = `Written while unreachable ${Date.now()}`;
  let refused = 0;
  await ada.page.route(SEND_PATH, (route) => {
    if (route.request().method() !== 'POST') return route.fallback();
    refused += 1;
    return route.abort('connectionrefused');
  });
  await write(ada.page, offline);
  const unsent = shown(ada.page, offline);
  await unsent.locator('.message-state.failed', { hasText: 'Not sent.' }).waitFor({ timeout: 20_000 });
  assert.equal(refused, 1);
  assert.equal(await shown(ben.page, offline).count(), 0, 'nothing reached the other member');

  // A second unsent message is removed through its confirmation.
  const dropped = `Removed before sending ${Date.now()}`;
  await write(ada.page, dropped);
  await shown(ada.page, dropped).locator('.message-state.failed').waitFor({ timeout: 20_000 });
  await shown(ada.page, dropped).getByRole('button', { name: 'Remove' }).click();
  const dialog = ada.page.getByRole('dialog', { name: 'Remove this unsent message?' });
  await dialog.getByText('Removes the local unsent copy from this device.').waitFor();
  await dialog.getByRole('button', { name: 'Remove' }).click();
  await shown(ada.page, dropped).waitFor({ state: 'detached' });
  assert.equal(refused, 2);

  // The service answers again, but nothing is resent by itself: after a reload the unsent
  // message is still there from the device's outbox, and the removed one is not.
  await ada.page.unroute(SEND_PATH);
  await ada.page.reload();
  await ada.page.locator('.connection-note').waitFor({ state: 'detached', timeout: 20_000 });
  await unsent.locator('.message-state.failed', { hasText: 'Not sent.' }).waitFor({ timeout: 20_000 });
  assert.equal(await shown(ada.page, dropped).count(), 0, 'the removed message is not kept on the device');
  assert.equal(await shown(ben.page, offline).count(), 0, 'nothing was sent by itself');

  // "Try again" sends the same message, which arrives once.
  await unsent.getByRole('button', { name: 'Try again' }).click();
  await ada.page.waitForFunction((text) => {
    const rows = [...document.querySelectorAll('.messages .message')].filter((m) => m.querySelector('.message-body')?.textContent === text);
    return rows.length === 1 && rows[0].hasAttribute('data-seq') && !rows[0].classList.contains('pending');
  }, offline, { timeout: 20_000 });
  await shown(ben.page, offline).waitFor({ timeout: 20_000 });
  assert.equal(await shown(ben.page, offline).count(), 1, 'the other member sees it once');

  // And the service holds it once: a fresh load shows exactly one copy.
  const firstPage = ben.page.waitForResponse((r) => PAGE_PATH.test(r.url()) && r.url().includes('limit=50') && !r.url().includes('seq='));
  await ben.page.reload();
  assert.equal((await firstPage).status(), 200);
  await shown(ben.page, offline).waitFor({ timeout: 20_000 });
  await ben.page.locator('.conversation-error').waitFor({ state: 'detached' });
  assert.equal(await shown(ben.page, offline).count(), 1);
  assert.deepEqual([...ada.errors, ...ben.errors], []);
});
