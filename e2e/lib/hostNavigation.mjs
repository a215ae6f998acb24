// Walking the real desktop client's screens the way a user does, with clicks on what the
// sidebar and the chat list show (puppeteer-core over the host's remote-debugging port).
import { waitFor } from './host.mjs';

export const pathnameOf = (page) => page.evaluate(() => location.pathname);

/** Clicks the first element `xpath` finds once there is one. */
export async function clickWhenShown(page, what, xpath, { timeout = 20_000 } = {}) {
  const element = await waitFor(what, async () => (await page.$x(xpath))[0] ?? null, { timeout });
  await element.click();
}

/**
 * Opens a workspace from the sidebar: from its list of workspaces when it shows one (outside a
 * workspace), else through the workspace switcher's menu.
 */
export async function openWorkspaceFromSidebar(page, { name, shortId }) {
  const inList = `//aside//nav//a[.//*[normalize-space(text())='${name}']]`;
  const listed = await waitFor('the sidebar', async () => ((await page.$x('//aside//nav')).length ? page.$x(inList) : null));
  if (listed[0]) {
    await listed[0].click();
  } else {
    await clickWhenShown(page, 'the workspace switcher', "//aside//button[contains(@aria-label, 'Switch workspace')]");
    await clickWhenShown(page, `${name} in the switcher`, `//*[@role='menuitem'][.//*[normalize-space(text())='${name}']]`);
  }
  await waitFor(`the pages of ${name}`, async () => (await pathnameOf(page)).startsWith(`/p/${shortId}`));
}

/** Opens the open workspace's Chat section from the sidebar and waits for its chat list. */
export async function openChatFromSidebar(page) {
  await clickWhenShown(page, 'Chat in the sidebar', "//aside//a[@data-section='chat']");
  await waitFor('the chat list', async () => /^\/p\/[^/]+\/chat/.test(await pathnameOf(page))
    && (await page.$x("//nav[@aria-label='Chats']//section//a[contains(concat(' ', @class, ' '), ' chat-row ')]")).length > 0, { timeout: 30_000 });
}
