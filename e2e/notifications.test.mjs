// Desktop notifications and the privacy settings panels on the real client. The desktop's
// notification daemon is the stand-in of lib/standins.mjs, and its settings program a script
// named like GNOME's that records the panel it was asked for: this machine has neither.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, chmodSync, rmSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, waitFor, sleep } from './lib/host.mjs';
import { startNotificationDaemon } from './lib/standins.mjs';

let daemon;
let host;
let page;
let settingsDir;
let settingsLog;

before(async () => {
  settingsDir = mkdtempSync(join(tmpdir(), 'moxlin-settings-'));
  settingsLog = join(settingsDir, 'panels.log');
  writeFileSync(join(settingsDir, 'gnome-control-center'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${settingsLog}'\n`);
  chmodSync(join(settingsDir, 'gnome-control-center'), 0o755);
  daemon = await startNotificationDaemon();
  host = await startHost({ env: { PATH: `${settingsDir}:${process.env.PATH}` } });
  page = await host.mainPage();
  await page.evaluate(() => {
    window.__clicks = [];
    window.__MOXLIN_IPC__.listen('notification://action', (e) => window.__clicks.push(e.payload));
  });
});

after(async () => {
  await host?.stop();
  await daemon?.stop();
  rmSync(settingsDir, { recursive: true, force: true });
});

const invoke = (command, args = {}) => page.evaluate((c, a) => window.__MOXLIN_IPC__.invoke(c, a).then(
  (ok) => ({ ok }), (err) => ({ err })), command, args);
const clicks = () => page.evaluate(() => window.__clicks.splice(0));
const panelsOpened = () => (existsSync(settingsLog) ? readFileSync(settingsLog, 'utf8').split('\n').filter(Boolean) : []);

test('with a notification service on the desktop, notifications are permitted', async () => {
  assert.deepEqual(await invoke('plugin:notification|is_permission_granted'), { ok: true });
  assert.deepEqual(await invoke('plugin:notification|request_permission'), { ok: 'granted' });
});

test('a notification reaches the desktop, and a click on it reaches the page with what was sent', async () => {
  const sent = { id: 42, title: 'Ana in #general', body: 'Lunch at one?', extra: { path: '/p/1a2b3c4d/chat' }, sound: 'message-new-instant' };
  assert.deepEqual(await invoke('plugin:notification|notify', sent), { ok: null });
  const [shown] = await waitFor('the daemon to show it', () => daemon.notifications().at(0) && daemon.notifications());
  assert.deepEqual({ ...shown, id: undefined, sender: undefined }, {
    id: undefined, sender: undefined, appName: 'Moxlin', replacesId: 0, icon: '', summary: sent.title, body: sent.body,
    actions: ['default', 'Open'], hints: { 'sound-name': sent.sound }, timeout: -1,
  });

  await daemon.click(shown.id);
  const heard = await waitFor('the click to reach the page', async () => {
    const c = await clicks();
    return c.length ? c : null;
  });
  assert.deepEqual(heard, [sent]);
});

test('a daemon that renders markup gets the body as text, so a message cannot style itself or add links', async () => {
  const body = '<b>Ben</b> & <a href="https://evil.example/">you</a>';
  const before = daemon.notifications().length;
  try {
    await daemon.setCapabilities(['body', 'body-markup', 'actions', 'sound']);
    assert.deepEqual(await invoke('plugin:notification|notify', { title: 'Ben', body }), { ok: null });
    await daemon.setCapabilities(['body', 'actions', 'sound']);
    assert.deepEqual(await invoke('plugin:notification|notify', { title: 'Ben', body }), { ok: null });
  } finally {
    await daemon.setCapabilities(['body', 'actions', 'sound']);
  }
  const shown = await waitFor('the daemon to show both', () => daemon.notifications().length >= before + 2 && daemon.notifications().slice(before));
  assert.deepEqual(shown.map((n) => n.body), [
    '&lt;b&gt;Ben&lt;/b&gt; &amp; &lt;a href=&quot;https://evil.example/&quot;&gt;you&lt;/a&gt;',
    body,
  ]);
});

test('clicks on notifications of other applications, or on ones already closed, are not passed on', async () => {
  assert.deepEqual(await invoke('plugin:notification|notify', { title: 'Closed soon', body: 'x' }), { ok: null });
  const closed = await waitFor('the daemon to show it', () => daemon.notifications().find((n) => n.summary === 'Closed soon'));
  await daemon.request('close', { notificationId: closed.id });
  await daemon.click(closed.id);
  await daemon.click(9999); // never sent by the client
  await sleep(500);
  assert.deepEqual(await clicks(), []);
});

test('a notification with bad arguments is refused and nothing is shown', async () => {
  const before = daemon.notifications().length;
  const cases = [
    [{ body: 'no title' }, /notify.*title/],
    [{ title: 't', body: 'b', extra: 'not an object' }, /notify.*extra/],
    [{ title: 't', body: 'b', id: 1.5 }, /notify.*id/],
    [{ title: 't', body: 'b', sound: true }, /notify.*sound/],
  ];
  for (const [args, error] of cases) {
    const answer = await invoke('plugin:notification|notify', args);
    assert.match(answer.err ?? '', error, JSON.stringify(args));
  }
  await sleep(300);
  assert.equal(daemon.notifications().length, before);
});

test('privacy settings open the matching panel of the desktop\'s settings, exact kinds only', async () => {
  // The opener answers once the settings program has started, not when it ends: wait for each
  // program to log its panel before asking for the next, so each kind's panel is known.
  const panels = { microphone: 'microphone', camera: 'camera', screen: 'privacy', notifications: 'notifications' };
  for (const [kind, panel] of Object.entries(panels)) {
    const before = panelsOpened().length;
    assert.deepEqual(await invoke('open_privacy_settings', { kind }), { ok: null }, kind);
    await waitFor(`the ${panel} panel to be asked for`, () => panelsOpened().length === before + 1);
    assert.equal(panelsOpened().at(-1), panel, kind);
  }
  for (const kind of ['Camera', 'location', '']) {
    assert.deepEqual(await invoke('open_privacy_settings', { kind }), { err: 'Unknown privacy setting' }, kind);
  }
  assert.deepEqual(panelsOpened(), Object.values(panels));
});

test('without the settings program or the notification service, the page hears why', async () => {
  rmSync(join(settingsDir, 'gnome-control-center'));
  assert.deepEqual(await invoke('open_privacy_settings', { kind: 'camera' }), { err: 'Could not open Windows Settings' });

  await daemon.stop();
  assert.deepEqual(await invoke('plugin:notification|is_permission_granted'), { ok: false });
  const answer = await invoke('plugin:notification|notify', { title: 'Nobody listens', body: 'x' });
  assert.match(answer.err ?? '', /^The desktop did not show the notification/);
});
