// The chat road with one member in the real desktop client and one in a browser: Ada signs in
// in moxlin-desktop (the dev build's password hook), Ben in Chromium; both open team chat and
// messages travel live both ways over the realtime channel. The host's status bar is watched
// the whole time (a recorder installed before each page load keeps every state it showed).
//
// What the bar can show here: chat sync and task sync both report, so once each has synced it
// reads "Chats and tasks synced". The queued state is made observable by holding Ada's
// send at the devservice (its test controls) for longer than the bar's 5-second outbox poll.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { startHost, waitFor } from './lib/host.mjs';
import {
  browserMember, hostRows, openTeamChatInBrowser, openTeamChatInHost, recordStatusBar, seededUser, shownInBrowser,
  signInHost, statusNow, statusSeen, writeInBrowser, writeInHost,
} from './lib/chatMembers.mjs';

const HELD_MS = 12_000;

let stack;
let host;
let main;
let ben;

before(async () => {
  stack = await startDevStack({ testControls: true });
  host = await startHost();
  main = await host.mainPage();
  ben = await browserMember(stack, 'ben');
});

after(async () => {
  await ben?.close();
  await host?.stop();
  await stack?.stop();
});

const testControl = (path, body) =>
  fetch(`${stack.apiOrigin}/__test/${path}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body ?? {}) })
    .then((r) => assert.equal(r.status, 204, `test control ${path}`));

test('a member in the desktop client and one in a browser chat live both ways, and the status bar follows', async (t) => {
  await recordStatusBar(main);
  await signInHost(stack, main, 'ada');
  await openTeamChatInHost(main);
  await openTeamChatInBrowser(stack, ben.page);
  const cid = (await main.evaluate(() => location.pathname)).split('/chat/')[1];
  assert.equal(ben.page.url().split('/chat/')[1], cid, 'both opened the same conversation');

  // Connected, with the live dot, once the realtime channel is up.
  await waitFor('"Connected" in the status bar', async () => (await statusNow(main)).connection === 'Connected', { timeout: 20_000 });
  assert.equal((await statusNow(main)).live, true, 'the dot shows the live connection');

  // Browser to desktop, live: no reload of the host's page.
  await main.evaluate(() => { window.__notReloaded = true; });
  const fromBen = `Ben in the browser ${Date.now()}`;
  await writeInBrowser(ben.page, fromBen);
  const arrived = await waitFor('Ben\'s message in the desktop client', async () => (await hostRows(main, fromBen))[0], { timeout: 20_000 });
  assert.equal(arrived.author, seededUser(stack, 'ben').name);
  assert.equal(await main.evaluate(() => window.__notReloaded), true, 'it arrived without a reload');

  // Desktop to browser.
  const fromAda = `Ada in the desktop client ${Date.now()}`;
  await writeInHost(main, fromAda);
  await shownInBrowser(ben.page, fromAda).waitFor({ timeout: 20_000 });
  assert.equal(await shownInBrowser(ben.page, fromAda).locator('.message-author').textContent(), seededUser(stack, 'ada').name);
  await waitFor('Ada\'s own message confirmed in the host', async () => {
    const rows = await hostRows(main, fromAda);
    return rows.length === 1 && rows[0].seq !== null && !rows[0].pending;
  });

  // Sync settles: chats reported, synced once, nothing pending.
  await waitFor('the sync line to settle', async () => (await statusNow(main)).sync === 'Chats and tasks synced', { timeout: 20_000 });

  // Queued: the service holds Ada's next send; the outbox keeps it and the bar counts it.
  await testControl('delay', { method: 'POST', path: `/api/v1/conversations/${cid}/messages`, ms: HELD_MS });
  const held = `Held at the service ${Date.now()}`;
  await writeInHost(main, held);
  await waitFor('"1 message queued" in the status bar', async () => (await statusNow(main)).sync === '1 message queued', { timeout: HELD_MS });
  assert.equal((await statusNow(main)).connection, 'Connected', 'a slow send is not a lost connection');
  await shownInBrowser(ben.page, held).waitFor({ timeout: HELD_MS + 20_000 });
  await testControl('reset');
  await waitFor('the queue to empty in the status bar', async () => (await statusNow(main)).sync === 'Chats and tasks synced', { timeout: 20_000 });

  // Everything the bar showed, in order. The first sync after sign-in and each message event
  // make chat sync busy, which reads "Syncing chats and tasks"; it always ends settled.
  const seen = await statusSeen(main);
  t.diagnostic(`status bar states: ${JSON.stringify(seen.map(({ connection, sync }) => `${connection} | ${sync}`))}`);
  const syncTexts = seen.map((s) => s.sync);
  assert.ok(syncTexts.includes('Syncing chats and tasks'), `sync was shown at work: ${JSON.stringify(seen)}`);
  assert.ok(syncTexts.includes('1 message queued'), `the queued message was shown: ${JSON.stringify(seen)}`);
  assert.ok(seen.every((s) => ['Connected', 'Reconnecting', 'Offline'].includes(s.connection)), JSON.stringify(seen));
  assert.ok(seen.every((s) => s.live === (s.connection === 'Connected')), `the dot is live exactly when connected: ${JSON.stringify(seen)}`);
  assert.ok(!syncTexts.includes('Sync needs attention'), `no sync incident: ${JSON.stringify(seen)}`);
  assert.deepEqual(seen.at(-1), { connection: 'Connected', live: true, sync: 'Chats and tasks synced', kind: 'synced' });
  assert.deepEqual(ben.errors, []);
});
