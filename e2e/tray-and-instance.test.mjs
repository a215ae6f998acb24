// The tray, single instance and the deep-link scheme on the real client, on a virtual display
// with a window manager. The desktop's tray is the stand-in of lib/standins.mjs (a
// StatusNotifierItem watcher and host), since this machine has no desktop session with one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, waitFor, sleep, binary, Host } from './lib/host.mjs';
import { startTrayHost } from './lib/standins.mjs';
import { within } from './lib/within.mjs';
import { windowsTitled, requestClose } from './lib/x11.mjs';

const LINK = 'moxlin://open/p/1a2b3c4d/chat';

let tray;
let host;
let page;

before(async () => {
  tray = await startTrayHost();
  // A call window is open the whole time: quitting must not wait for it.
  host = await startHost({ env: { MOXLIN_TEST_WINDOWS: 'call-x|/signin' } });
  page = await host.mainPage();
  await page.evaluate(() => {
    window.__heard = [];
    for (const event of ['deep-link://new-url', 'desktop-check-update']) {
      window.__MOXLIN_IPC__.listen(event, (e) => window.__heard.push({ event, payload: e.payload }));
    }
  });
  await tray.waitForItem();
});

after(async () => {
  await host?.stop();
  await tray?.stop();
});

const mainWindow = () => waitFor('the main window on screen', () => windowsTitled('Moxlin', { onlyVisible: true }).at(0));
const activeWindow = () => Number(execFileSync('xdotool', ['getactivewindow'], { encoding: 'utf8' }).trim());
const windowIds = (text) => new Set(text.match(/0x[0-9a-f]+/g) ?? []);
// The windows the window manager manages now.
const managedWindows = () => windowIds(execFileSync('xprop', ['-root', '_NET_CLIENT_LIST'], { encoding: 'utf8' }));

// Every window the window manager was given while `action` ran, whoever made it, up to the
// moment `done(windows)` says the picture is complete.
async function windowsManagedDuring(action, done) {
  const spy = spawn('xprop', ['-root', '-spy', '_NET_CLIENT_LIST'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let seen = '';
  spy.stdout.on('data', (d) => { seen += d; });
  try {
    await waitFor('the window spy to start', () => seen.includes('\n'), { timeout: 5000, interval: 20 });
    const result = await action();
    await waitFor('the window spy to see the outcome', () => done(windowIds(seen)), { timeout: 5000, interval: 20 });
    return { result, windows: windowIds(seen) };
  } finally {
    spy.kill();
  }
}

async function hideMainWindow() {
  requestClose(await mainWindow());
  await waitFor('the main window to hide', () => windowsTitled('Moxlin', { onlyVisible: true }).length === 0);
}

// What the main window's page heard since the last call.
async function heard() {
  return page.evaluate(() => window.__heard.splice(0));
}

test('the tray item shows the icon, the tooltip and the three entries in order', async () => {
  const item = await tray.describe();
  assert.equal(item.tooltip.title, 'Moxlin \u2014 running in the background');
  assert.ok(item.iconPixmaps > 0, 'the application icon is shown');
  assert.deepEqual(item.menu.map(({ label, type, enabled, visible, shortcut }) => ({ label, type, enabled, visible, shortcut })), [
    { label: 'Open Moxlin', type: 'standard', enabled: true, visible: true, shortcut: [] },
    { label: 'Quit Moxlin', type: 'standard', enabled: true, visible: true, shortcut: [] },
    { label: 'Check for updates', type: 'standard', enabled: true, visible: true, shortcut: [] },
  ]);
});

test('"Open Moxlin" brings the hidden main window back with its page as it was', async () => {
  await page.evaluate(() => { window.__marker = 'kept'; });
  await hideMainWindow();
  await tray.click('Open Moxlin');
  await mainWindow();
  assert.equal(await page.evaluate(() => window.__marker), 'kept');
  assert.deepEqual(await heard(), []);
});

test('"Check for updates" shows the hidden main window and tells the page once', async () => {
  await hideMainWindow();
  await tray.click('Check for updates');
  const shown = await mainWindow();
  await waitFor('the page to hear the request', async () => (await page.evaluate(() => window.__heard.length)) > 0);
  await sleep(300); // a second event would have arrived by now
  assert.deepEqual(await heard(), [{ event: 'desktop-check-update', payload: null }]);
  assert.equal(windowsTitled('Moxlin', { onlyVisible: true }).at(0), shown);
});

test('a second start brings the main window forward, passes on only its moxlin links and ends with 0', async () => {
  const cases = [
    { args: [], links: null },
    { args: ['/tmp/notes.txt'], links: null },
    { args: ['--minimized', '/tmp/a b.txt', `${LINK}?message=0f8fad5b-d9cb-469f-a165-70867728950e`, 'https://example.com/x', 'moxlinx://open/p'],
      links: [`${LINK}?message=0f8fad5b-d9cb-469f-a165-70867728950e`] },
    { args: ['moxlin://open/files', LINK], links: ['moxlin://open/files', LINK] },
  ];
  const before = await page.evaluate(() => window.__MOXLIN_IPC__.invoke('plugin:deep-link|get_current', {}));
  let current = before;
  for (const { args, links } of cases) {
    const ours = managedWindows();
    const mainId = `0x${(await mainWindow()).toString(16)}`;
    await hideMainWindow();
    const { result: second, windows } = await windowsManagedDuring(() => host.runSecond(args), (seen) => seen.has(mainId));
    assert.deepEqual([second.code, second.signal], [0, null], `${JSON.stringify(args)}: ${second.output}`);
    // The second process put up no window: only those that were there before came (back).
    assert.deepEqual([...windows].filter((id) => !ours.has(id)), []);
    const shown = await mainWindow();
    await waitFor('the main window to take focus', () => activeWindow() === shown, { timeout: 5000 });
    if (links) {
      await waitFor('the deep links to arrive', async () => (await page.evaluate(() => window.__heard.length)) > 0);
      current = links;
    }
    await sleep(300); // anything else the start caused has arrived by now
    assert.deepEqual(await heard(), links ? [{ event: 'deep-link://new-url', payload: links }] : [], JSON.stringify(args));
    assert.deepEqual(await page.evaluate(() => window.__MOXLIN_IPC__.invoke('plugin:deep-link|get_current', {})), current);
  }
});

test('"Quit Moxlin" ends the process with 0 while a call window is open', async () => {
  assert.equal(windowsTitled('Moxlin test window', { onlyVisible: true }).length, 1, 'the call window is open');
  await tray.click('Quit Moxlin');
  const ending = await within(host.exited, 10000, 'still running');
  assert.deepEqual(ending, { code: 0, signal: null });
  assert.equal(windowsTitled('Moxlin test window').length + windowsTitled('Moxlin').length, 0);
});

// After the quit above: the same user starts the program again from another place.
test('the launcher entry follows the executable that ran last, and the desktop opens moxlin links with it', async () => {
  const applications = join(host.env.XDG_DATA_HOME, 'applications');
  const entry = () => readFileSync(join(applications, 'app.moxlin.desktop.desktop'), 'utf8');
  assert.match(entry(), new RegExp(`^Exec="${binary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" %u$`, 'm'));

  const moved = mkdtempSync(join(tmpdir(), 'moxlin-moved '));
  const copy = join(moved, 'moxlin-desktop');
  copyFileSync(binary, copy);
  chmodSync(copy, 0o755);
  const child = spawn(copy, [], { env: host.launchEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const again = new Host(host.user, child, host.debugPort);
  try {
    await again.connect();
    const movedPage = await again.mainPage();
    await movedPage.evaluate(() => {
      window.__links = [];
      window.__MOXLIN_IPC__.listen('deep-link://new-url', (e) => window.__links.push(e.payload));
    });
    await waitFor('the entry to name the moved program', () => entry().includes(`Exec="${copy}" %u`));
    assert.match(entry(), /^MimeType=x-scheme-handler\/moxlin;$/m);
    const handler = execFileSync('xdg-mime', ['query', 'default', 'x-scheme-handler/moxlin'], { env: host.launchEnv, encoding: 'utf8' });
    assert.equal(handler.trim(), 'app.moxlin.desktop.desktop');

    // The desktop (GIO, as GNOME opens links) starts the entry's program for a moxlin link: a
    // second start of the moved program, which hands the link to the one running.
    execFileSync('gio', ['open', 'moxlin://open/projects'], { env: host.launchEnv });
    const links = await waitFor('the link to arrive', () => movedPage.evaluate(() => (window.__links.length ? window.__links : null)));
    assert.deepEqual(links, [['moxlin://open/projects']]);
  } finally {
    try { again.browser?.disconnect(); } catch { /* gone */ }
    child.kill('SIGTERM');
    await again.exited;
    rmSync(moved, { recursive: true, force: true });
  }
});
