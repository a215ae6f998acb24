// Members of the seeded workspace on the chat road: one signed in in the real desktop client
// (puppeteer-core over the host's remote-debugging port), one in a browser (playwright-core
// Chromium with its own profile), both on team chat of the same workspace.
import assert from 'node:assert/strict';
import { answerWelcome, launchBrowserProfile } from './browser.mjs';
import { ASSET_ORIGIN, waitFor } from './host.mjs';

export const WORKSPACE = 'a1b2c3d4';
export const CONVERSATION_PATH = /\/chat\/[0-9a-f-]{36}$/;

export function seededUser(stack, key) {
  const found = stack.users.find((u) => u.key === key);
  assert.ok(found, `the seed has a user "${key}"`);
  return found;
}

/** A Chromium with a private profile, signed in as `key` on the stack's web app; `args` adds switches. */
export async function browserMember(stack, key, { args = [] } = {}) {
  const { context, close } = await launchBrowserProfile(`moxlin-member-${key}-`, args);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  try {
    await page.goto(`${stack.apiOrigin}/signin`);
    const { email, password } = seededUser(stack, key);
    await page.waitForFunction(() => Boolean(window.__MOXLIN_TEST__), null, { timeout: 20_000 });
    await page.evaluate(([e, p]) => window.__MOXLIN_TEST__.signInWithPassword(e, p).then((r) => r.completion.kind), [email, password]).catch((error) => {
      if (!/context was destroyed|navigat/i.test(String(error))) throw error;
    });
    await page.locator('.account-menu-trigger .account-name').waitFor({ timeout: 20_000 });
    await answerWelcome(page);
  } catch (error) {
    await close();
    throw error;
  }
  return { page, errors, close };
}

/** The browser member opens team chat from the chat list and waits for the live connection. */
export async function openTeamChatInBrowser(stack, page) {
  await page.goto(`${stack.apiOrigin}/p/${WORKSPACE}/chat`);
  const team = page.getByRole('navigation', { name: 'Chats' }).getByRole('region', { name: 'Team chat' }).locator('.chat-row').first();
  await team.waitFor({ timeout: 20_000 });
  await team.click();
  await page.waitForURL((url) => CONVERSATION_PATH.test(url.pathname));
  await page.locator('.conversation .message').first().waitFor({ timeout: 20_000 });
  await page.locator('.connection-note').waitFor({ state: 'detached', timeout: 20_000 });
}

export async function writeInBrowser(page, text) {
  const field = page.getByRole('textbox', { name: 'Message' });
  await field.fill(text);
  await field.press('Enter');
}

export const shownInBrowser = (page, text) =>
  page.locator('.messages .message', { has: page.locator('.message-body', { hasText: text }) });

/** Signs the host's main window in as `key` with the dev build's password hook. */
export async function signInHost(stack, main, key) {
  const { email, password } = seededUser(stack, key);
  await main.waitForFunction(() => Boolean(window.__MOXLIN_TEST__), { timeout: 20_000 });
  await main.evaluate((e, p) => window.__MOXLIN_TEST__.signInWithPassword(e, p).then((r) => r.completion.kind), email, password).catch((error) => {
    if (!/context was destroyed|navigat|Target closed/i.test(String(error))) throw error;
  });
  await waitFor('the signed-in account in the main window', () =>
    main.$eval('.account-menu-trigger .account-name', (n) => n.textContent).catch(() => null), { timeout: 30_000 });
  const [welcome] = await main.$x("//*[@role='dialog'][.//*[contains(., 'Welcome to Moxlin')]]//button[normalize-space(.)='Continue']");
  if (welcome) await welcome.click();
}

/** The host opens team chat from the chat list, as the browser member does. */
export async function openTeamChatInHost(main) {
  await main.goto(`${ASSET_ORIGIN}/p/${WORKSPACE}/chat`);
  const row = await waitFor('the team chat row in the host', async () => {
    const [found] = await main.$x("//nav[@aria-label='Chats']//section[@aria-label='Team chat']//a[contains(concat(' ', @class, ' '), ' chat-row ')]");
    return found ?? null;
  }, { timeout: 30_000 });
  await row.click();
  await waitFor('a conversation address', () => main.evaluate(() => location.pathname).then((p) => /\/chat\/[0-9a-f-]{36}$/.test(p)));
  await main.waitForSelector('.conversation .message', { timeout: 20_000 });
  await waitFor('the live connection in the host', async () => !(await main.$('.connection-note')));
}

export async function writeInHost(main, text) {
  await main.click('textarea[aria-label="Message"]');
  await main.type('textarea[aria-label="Message"]', text);
  await main.keyboard.press('Enter');
}

/** The rows of the host's message list whose body is exactly `text`. */
export const hostRows = (main, text) =>
  main.evaluate((t) => [...document.querySelectorAll('.messages .message')]
    .filter((m) => m.querySelector('.message-body')?.textContent === t)
    .map((m) => ({ seq: m.getAttribute('data-seq'), pending: m.classList.contains('pending'), author: m.querySelector('.message-author')?.textContent ?? null })), text);

/**
 * Records every state the host's status bar shows from the next page load on: each distinct
 * pair of connection text and sync text, in order, in `window.__statusSeen`.
 */
export async function recordStatusBar(main) {
  await main.evaluateOnNewDocument(() => {
    window.__statusSeen = [];
    const note = () => {
      const bar = document.querySelector('footer.desktop-status-bar');
      const connection = bar?.querySelector('.status-connection')?.textContent ?? null;
      if (connection === null) return;
      const state = {
        connection,
        live: !!bar.querySelector('.status-dot.live'),
        sync: bar.querySelector('.status-sync')?.textContent ?? null,
        kind: bar.querySelector('.status-sync')?.getAttribute('data-kind') ?? null,
      };
      const last = window.__statusSeen.at(-1);
      if (!last || last.connection !== state.connection || last.sync !== state.sync || last.live !== state.live) window.__statusSeen.push(state);
    };
    new MutationObserver(note).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
  });
}

export const statusSeen = (main) => main.evaluate(() => window.__statusSeen ?? []);

export const statusNow = (main) => main.evaluate(() => {
  const bar = document.querySelector('footer.desktop-status-bar');
  return {
    connection: bar?.querySelector('.status-connection')?.textContent ?? null,
    live: !!bar?.querySelector('.status-dot.live'),
    sync: bar?.querySelector('.status-sync')?.textContent ?? null,
  };
});
