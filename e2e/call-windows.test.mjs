// Call windows in the real client on a virtual display with a window manager: their two sizes,
// frame and stacking as the window manager sees them, and one window per meeting and account.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { startHost, waitFor, sleep, ASSET_ORIGIN } from './lib/host.mjs';
import { windowsTitled, windowInfo, requestClose } from './lib/x11.mjs';

const ACCOUNT = '0b9a6c1e-7d2f-4e3a-8b5c-9d0e1f2a3b4c';
const MEETING_A = '5f0c8a52-3d1e-4b7a-9c2d-6e8f1a2b3c4d';
const MEETING_B = 'a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d';

let host;
let main;

before(async () => {
  host = await startHost();
  main = await host.mainPage();
});

after(async () => {
  await host?.stop();
});

const invoke = (page, command, args) =>
  page.evaluate((c, a) => window.__MOXLIN_IPC__.invoke(c, a).then((ok) => ({ ok }), (err) => ({ err })), command, args);

// How the window manager shows a window: its inner size, whether it drew a frame around it and
// whether it keeps it above other windows.
function looks(id) {
  const { width, height } = windowInfo(id);
  const props = execFileSync('xprop', ['-id', String(id), '_NET_FRAME_EXTENTS', '_NET_WM_STATE'], { encoding: 'utf8' });
  const extents = (props.match(/_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)/)?.[1] ?? '').split(',').map(Number);
  return {
    width,
    height,
    framed: extents.some((n) => n > 0),
    onTop: /_NET_WM_STATE_ABOVE/.test(props),
  };
}

// The one visible call window, once the window manager shows it as `expected`.
async function callWindowLooking(expected) {
  let last;
  await waitFor(`a call window looking like ${JSON.stringify(expected)}`, () => {
    const ids = windowsTitled('Moxlin call', { onlyVisible: true });
    if (ids.length !== 1) return false;
    last = looks(ids[0]);
    return Object.entries(expected).every(([key, value]) => last[key] === value);
  }, { timeout: 10000 }).catch((error) => {
    throw new Error(`${error.message}; last seen ${JSON.stringify(last)}`);
  });
  return windowsTitled('Moxlin call', { onlyVisible: true })[0];
}

async function closeCallWindows() {
  for (const id of windowsTitled('Moxlin call')) requestClose(id);
  await waitFor('the call windows to close', () => windowsTitled('Moxlin call').length === 0);
}

const FULL = { width: 1040, height: 700, framed: true, onTop: false };
const COMPACT = { width: 340, height: 260, framed: false, onTop: true };

test('a call window opens full size with a frame, and opening the same call again keeps that one window as it is', async () => {
  const args = { project: 'team-1_A', meeting: MEETING_A, account: ACCOUNT, mic: true, cam: false };
  assert.deepEqual(await invoke(main, 'open_call_window', args), { ok: null });
  const call = await host.windowPage(`call-${ACCOUNT}-${MEETING_A}`);
  const address = `${ASSET_ORIGIN}/p/team-1_A/meetings/${MEETING_A}?join=1&account=${ACCOUNT}&mic=true&cam=false&compact=false`;
  // The page takes `account=` out of its address once it has chosen the account's slot, so the
  // address the host loaded is read from the window's navigation history.
  const opened = async () => {
    const session = await call.target().createCDPSession();
    const { entries, currentIndex } = await session.send('Page.getNavigationHistory');
    await session.detach();
    return entries[currentIndex].userTypedURL;
  };
  assert.equal(await opened(), address);
  assert.equal(call.url(), address.replace(`&account=${ACCOUNT}`, ''));
  await callWindowLooking(FULL);
  await call.evaluate(() => { window.__loadedOnce = true; });

  assert.deepEqual(await invoke(main, 'open_call_window', { ...args, cam: true, compact: true }), { ok: null });
  await sleep(500);
  await callWindowLooking(FULL);
  assert.equal(await opened(), address);
  assert.equal(await call.evaluate(() => window.__loadedOnce), true, 'the window was reloaded');
  await closeCallWindows();
});

test('set_call_compact turns the calling call window compact, frameless and on top, and back', async () => {
  assert.deepEqual(await invoke(main, 'open_call_window',
    { project: 'team-1', meeting: MEETING_A, account: ACCOUNT, mic: false, cam: false }), { ok: null });
  const call = await host.windowPage(`call-${ACCOUNT}-${MEETING_A}`);
  await callWindowLooking(FULL);

  assert.deepEqual(await invoke(call, 'set_call_compact', { compact: true }), { ok: null });
  await callWindowLooking(COMPACT);
  assert.deepEqual(await invoke(call, 'set_call_compact', { compact: false }), { ok: null });
  await callWindowLooking(FULL);

  assert.deepEqual(await invoke(main, 'set_call_compact', { compact: true }), { err: 'Not a call window' });
  await closeCallWindows();
});

test('a call window opened compact is frameless, on top and 340 x 260', async () => {
  assert.deepEqual(await invoke(main, 'open_call_window',
    { project: 'team-1', meeting: MEETING_B, account: ACCOUNT, mic: true, cam: true, compact: true }), { ok: null });
  const call = await host.windowPage(`call-${ACCOUNT}-${MEETING_B}`);
  assert.ok(call.url().endsWith('&mic=true&cam=true&compact=true'), call.url());
  await callWindowLooking(COMPACT);
  await closeCallWindows();
});
