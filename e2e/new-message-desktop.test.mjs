// Starting a direct message in the real desktop client: Ada signs in in moxlin-desktop (the dev
// build's password hook), walks to chat through the sidebar, and starts a direct message with
// Cleo through the New message dialog with keys alone; Cleo, signed in in Chromium with her chat
// list open, sees the new conversation arrive and Ada's message in it. Asking again for someone
// Ada already writes to (Ben) opens the conversation they have rather than a second one. The
// members panel of the new conversation lists both, with Cleo online.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startDevStack } from './lib/devstack.mjs';
import { startHost, waitFor } from './lib/host.mjs';
import { clickWhenShown, openChatFromSidebar, openWorkspaceFromSidebar, pathnameOf } from './lib/hostNavigation.mjs';
import { browserMember, CONVERSATION_PATH, hostRows, seededUser, shownInBrowser, signInHost, WORKSPACE, writeInHost } from './lib/chatMembers.mjs';

let stack;
let host;
let main;
let cleo;

before(async () => {
  stack = await startDevStack();
  host = await startHost();
  main = await host.mainPage();
  cleo = await browserMember(stack, 'cleo');
});

after(async () => {
  await cleo?.close();
  await host?.stop();
  await stack?.stop();
});

const pathname = () => pathnameOf(main);
const click = (what, xpath) => clickWhenShown(main, what, xpath);

const activeRole = () => main.evaluate(() => document.activeElement?.getAttribute('role') ?? null);
const dialogShown = () => main.$x("//*[@role='dialog'][.//h2[normalize-space(.)='New message']]").then((found) => found.length > 0);

/** Opens the New message dialog, picks the one person whose name starts with `typed`, and starts it with Enter. */
async function startDirectMessage(typed, expected) {
  await click('the New message button', "//nav[@aria-label='Chats']//button[@aria-label='New message']");
  await waitFor('the New message dialog with the search field focused', async () => (await dialogShown()) && (await activeRole()) === 'combobox');
  await waitFor('the people to load', async () => (await main.$$('[role="option"]')).length > 0);
  await main.keyboard.type(typed);
  const highlighted = await waitFor(`${expected} highlighted`, () =>
    main.evaluate(() => {
      const field = document.activeElement;
      const id = field?.getAttribute('aria-activedescendant');
      return id ? (document.getElementById(id)?.querySelector('.people-option-name')?.textContent ?? null) : null;
    }));
  assert.equal(highlighted, expected, 'typing highlights the best match');
  await main.keyboard.press('Enter');
  await waitFor(`${expected} chosen`, async () => (await main.$x(`//*[@role='dialog']//button[@aria-label='Remove ${expected}']`)).length === 1);
  const action = await main.$eval('[role="dialog"] button[type="submit"]', (b) => b.textContent);
  assert.equal(action, 'Open direct message', 'one person makes a direct message');
  assert.equal(await activeRole(), 'combobox', 'the focus stays in the search field');
  await main.keyboard.press('Enter');
  await waitFor('the dialog to close', async () => !(await dialogShown()));
  await waitFor('the conversation to open', async () => CONVERSATION_PATH.test(await pathname()));
  await waitFor(`the header to name ${expected}`, () => main.$eval('.conversation-head h2', (h) => h.textContent).then((t) => t === expected).catch(() => false));
  return (await pathname()).split('/chat/')[1];
}

/** The direct message rows of the host's chat list, as [conversation id, name]. */
const directRows = () => main.$$eval("nav[aria-label='Chats'] section[aria-label='Direct messages'] a.chat-row", (rows) =>
  rows.map((r) => [r.getAttribute('data-chat-id'), r.querySelector('.chat-row-name')?.textContent ?? '']));

test('a direct message started from the New message dialog in the desktop client reaches the other person', async () => {
  const ada = seededUser(stack, 'ada');
  const cleoUser = seededUser(stack, 'cleo');

  // Cleo is on her chat list, which has no direct message with Ada yet.
  await cleo.page.goto(`${stack.apiOrigin}/p/${WORKSPACE}/chat`);
  const cleoChats = cleo.page.getByRole('navigation', { name: 'Chats' });
  await cleoChats.getByRole('region', { name: 'Team chat' }).locator('.chat-row').first().waitFor({ timeout: 20_000 });
  const cleoDirect = cleoChats.getByRole('region', { name: 'Direct messages' }).locator('.chat-row', { hasText: ada.name });
  assert.equal(await cleoDirect.count(), 0, 'no direct message between Ada and Cleo before');

  // Ada: sign in, then the workspace and its Chat section from the sidebar.
  await signInHost(stack, main, 'ada');
  await openWorkspaceFromSidebar(main, { name: 'Northwind Studio', shortId: WORKSPACE });
  await openChatFromSidebar(main);
  assert.ok(!(await directRows()).some(([, name]) => name === cleoUser.name), 'Ada has no direct message with Cleo before');

  const cid = await startDirectMessage('cle', cleoUser.name);
  await waitFor('the new direct message in Ada\'s chat list', async () => (await directRows()).some(([id]) => id === cid));

  const text = `Ada to Cleo from the desktop ${Date.now()}`;
  await writeInHost(main, text);
  await waitFor('Ada\'s message confirmed in the host', async () => {
    const rows = await hostRows(main, text);
    return rows.length === 1 && rows[0].seq !== null && !rows[0].pending;
  });

  // Cleo sees the new conversation arrive in her list, and the message in it.
  const row = cleoChats.getByRole('region', { name: 'Direct messages' }).locator(`.chat-row[data-chat-id="${cid}"]`);
  await row.waitFor({ timeout: 20_000 });
  assert.equal(await row.locator('.chat-row-name').textContent(), ada.name);
  await row.click();
  await cleo.page.waitForURL((url) => url.pathname.endsWith(`/chat/${cid}`));
  await shownInBrowser(cleo.page, text).waitFor({ timeout: 20_000 });
  assert.equal(await shownInBrowser(cleo.page, text).locator('.message-author').textContent(), ada.name);

  // The members of the new conversation: Ada (the user) and Cleo, who is online in her browser.
  await click('the members button', "//header[contains(@class, 'conversation-head')]//button[contains(@aria-label, 'members')]");
  const members = await waitFor('Cleo online in the members panel', async () => {
    const listed = await main.$$eval("[role='dialog'] ul[aria-label='Members'] li", (items) =>
      items.map((li) => ({ name: li.querySelector('.member-name')?.textContent ?? '', presence: li.querySelector('.member-presence')?.textContent ?? '' })));
    return listed.some((m) => m.name === cleoUser.name && m.presence === 'Online') ? listed : null;
  });
  assert.deepEqual(members.map((m) => m.name), [`${ada.name} (you)`, cleoUser.name]);
  await main.keyboard.press('Escape');
  await waitFor('the members panel to close', async () => (await main.$$("ul[aria-label='Members']")).length === 0);

  // Ben and Ada write to each other already: choosing him opens that conversation again.
  const before = (await directRows()).filter(([, name]) => name === seededUser(stack, 'ben').name);
  assert.equal(before.length, 1);
  const benCid = await startDirectMessage('ben', seededUser(stack, 'ben').name);
  assert.equal(benCid, before[0][0], 'the existing direct message opened');
  await waitFor('its history', async () => (await hostRows(main, 'Sure, after lunch.')).length === 1);
  assert.equal((await directRows()).filter(([, name]) => name === seededUser(stack, 'ben').name).length, 1, 'no second conversation with Ben');
  assert.deepEqual(cleo.errors, []);
});
