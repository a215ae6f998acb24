// The web application inside the real client (desktop mode): it knows it is in the desktop
// window, keeps signed-out users away from the landing page, hands links to other sites to the
// system's opener and follows a deep link delivered to the running client.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, waitFor, ASSET_ORIGIN } from './lib/host.mjs';

const MESSAGE = '0f8fad5b-d9cb-469f-a165-70867728950e';

let host;
let page;

before(async () => {
  host = await startHost();
  page = await host.mainPage();
  await page.waitForSelector('[data-page="signin"]');
});

after(async () => {
  await host?.stop();
});

// Every address the application moves to from now on, in order.
function recordNavigations() {
  return page.evaluate(() => {
    window.__navigations = [];
    for (const name of ['pushState', 'replaceState']) {
      const original = history[name].bind(history);
      history[name] = (state, title, url) => {
        if (url !== undefined && url !== null) window.__navigations.push(String(url));
        return original(state, title, url);
      };
    }
  });
}

test('the application runs in desktop mode in the window labelled main', async () => {
  assert.equal(page.url(), `${ASSET_ORIGIN}/signin`);
  const seen = await page.evaluate(() => ({
    mode: document.documentElement.dataset.mode,
    role: document.documentElement.dataset.windowRole,
    statusHeight: getComputedStyle(document.documentElement).getPropertyValue('--desktop-status-height').trim(),
    statusBar: !!document.querySelector('.app-frame.desktop .desktop-status-bar'),
    root: !!document.querySelector('body > div#root'),
  }));
  assert.deepEqual(seen, { mode: 'desktop', role: 'main', statusHeight: '28px', statusBar: true, root: true });
});

test('a click on a link to another site stays on the page and reaches the system opener', async () => {
  const target = 'https://example.com/moxlin-e2e?from=link';
  await page.evaluate((href) => {
    window.__marker = 'kept';
    const link = document.createElement('a');
    link.id = 'elsewhere';
    link.href = href;
    link.textContent = 'Elsewhere';
    // In view and above the application's own layers, so the click lands on the link.
    link.style.cssText = 'position: fixed; top: 40px; left: 40px; z-index: 1000; padding: 8px; background: white;';
    document.body.append(link);
    // Seen after the application's own handling: the click must already be cancelled here.
    window.addEventListener('click', (event) => { window.__clickCancelled = event.defaultPrevented; });
  }, target);
  await page.click('#elsewhere');
  await waitFor('the link in the system opener', () => host.openedUrls().includes(target));
  assert.equal(await page.evaluate(() => window.__clickCancelled), true, 'the application cancelled the click itself');
  assert.equal(page.url(), `${ASSET_ORIGIN}/signin`);
  assert.equal(await page.evaluate(() => window.__marker), 'kept');
});

test('/ while signed out goes to /signin without ever showing the landing page', async () => {
  await page.evaluateOnNewDocument(() => {
    window.__landingSeen = false;
    new MutationObserver(() => {
      if (document.querySelector('.landing-root')) window.__landingSeen = true;
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(`${ASSET_ORIGIN}/`);
  await page.waitForFunction(() => location.pathname === '/signin' && !!document.querySelector('[data-page="signin"]'));
  assert.equal(await page.evaluate(() => window.__landingSeen), false);
  assert.equal(await page.evaluate(() => history.state?.idx), 0, 'home was replaced by sign-in');
  assert.equal(await page.evaluate(() => typeof window.__MOXLIN_IPC__), 'object');
});

test('a deep link delivered to the running client opens its address with only the kept keys', async () => {
  await page.waitForFunction(() => !!window.__MOXLIN_IPC__ && document.readyState === 'complete');
  await recordNavigations();
  const second = await host.runSecond([`moxlin://open/p/1a2b3c4d/chat?message=${MESSAGE}&evil=1`]);
  assert.equal(second.code, 0, second.output);
  const navigations = await waitFor('the application to follow the link', () =>
    page.evaluate(() => (window.__navigations.length ? window.__navigations : null)),
  );
  assert.equal(navigations[0], `/p/1a2b3c4d/chat?message=${MESSAGE}`);
  // Without a service the workspace cannot load, but the address stays where the link led.
  assert.equal(await page.evaluate(() => location.pathname + location.search), `/p/1a2b3c4d/chat?message=${MESSAGE}`);
});
