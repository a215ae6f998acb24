// Signed updates end to end: the user asks for a check from the tray, the main window's banner
// offers the newer release, "Update and restart" downloads the installer, the client verifies its
// signature against the key the dev preset builds in, and starts it and ends, or refuses it and
// the failure lands in the log through report_update_failure.
//
// The update endpoint here is a loopback server inside this test, on the dev preset's address
// (127.0.0.1:5180, /desktop/updates/latest.json): it stands in for the devservice's update
// endpoint until the devservice lands. The tray is the stand-in of lib/standins.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, waitFor, sleep } from './lib/host.mjs';
import { startTrayHost } from './lib/standins.mjs';
import { within } from './lib/within.mjs';
import { devTestKey, freshKey, releaseComment, signInstaller } from './lib/update-signing.mjs';

const ENDPOINT_PORT = 5180;
const NEWER = '1.0.36';
const TEXTS = {
  offered: `Moxlin ${NEWER} is ready. Save your work and finish calls before restarting.`,
  failed: 'The update could not be installed. Your current version is still available. Details were saved to the Moxlin log.',
};

let endpoint;
let release; // what the endpoint serves now: { description, installers: { name: bytes } }
let tray;
let host;
let page;
let markers;

before(async () => {
  endpoint = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path === '/desktop/updates/latest.json') {
      res.setHeader('content-type', 'application/json');
      res.end(JSON.stringify(release.description));
      return;
    }
    const installer = path.startsWith('/downloads/') && release.installers[path.slice('/downloads/'.length)];
    res.statusCode = installer ? 200 : 404;
    res.end(installer || 'not found');
  });
  await new Promise((resolve, reject) => {
    endpoint.once('error', (error) => reject(new Error(`the stand-in update endpoint needs 127.0.0.1:${ENDPOINT_PORT}: ${error.message}`)));
    endpoint.listen(ENDPOINT_PORT, '127.0.0.1', resolve);
  });
  markers = mkdtempSync(join(tmpdir(), 'moxlin-installer-ran-'));
  tray = await startTrayHost();
  host = await startHost();
  page = await host.mainPage();
  await tray.waitForItem();
});

after(async () => {
  await host?.stop();
  await tray?.stop();
  endpoint?.close();
  rmSync(markers, { recursive: true, force: true });
});

// An installer that only records that it ran, and in which session.
function installerScript(name) {
  const marker = join(markers, name);
  return Buffer.from(`#!/bin/sh\necho "ran with $# arguments, session $(ps -o sid= -p $$ | tr -d ' '), pid $$" > '${marker}.part'\nmv '${marker}.part' '${marker}'\n`);
}

// Publishes `bytes` as release NEWER's Linux installer under `name`, signed as given.
function publish(name, bytes, signature) {
  release = {
    description: {
      version: NEWER,
      notes: 'Faster start.',
      pub_date: '2024-06-10T08:00:00Z',
      platforms: {
        'linux-x86_64-appimage': { url: `http://127.0.0.1:${ENDPOINT_PORT}/downloads/${name}`, signature },
        'windows-x86_64-nsis': { url: `http://127.0.0.1:${ENDPOINT_PORT}/downloads/setup.exe`, signature: 'elsewhere' },
      },
    },
    installers: { [name]: bytes },
  };
}

const banner = () => page.evaluate(() => document.querySelector('.update-banner')?.textContent ?? '');
const logFile = () => join(host.env.XDG_STATE_HOME, 'app.moxlin.desktop', 'logs', 'Moxlin.log');
const logText = () => (existsSync(logFile()) ? readFileSync(logFile(), 'utf8') : '');
const downloadsLeft = () => {
  const dir = join(host.env.XDG_CACHE_HOME, 'app.moxlin.desktop', 'updates');
  return existsSync(dir) ? readdirSync(dir) : [];
};

// The user's road: "Check for updates" in the tray, then "Update and restart" in the banner.
async function checkAndInstall() {
  await tray.click('Check for updates');
  await waitFor('the banner to offer the release', async () => (await banner()).startsWith(TEXTS.offered));
  const [button] = await page.$x("//div[contains(@class,'update-banner')]//button[text()='Update and restart']");
  assert.ok(button, 'the banner offers "Update and restart"');
  // A successful install ends the program, and the page with it, while the click is answered.
  await button.click().catch(async (error) => {
    if (!(await within(host.exited, 5000))) throw error;
  });
}

async function refusedWith(detail, logBefore) {
  await waitFor('the banner to report the failure', async () => (await banner()).startsWith(TEXTS.failed), { timeout: 30000 });
  const record = await waitFor('the failure record in the log',
    () => logText().slice(logBefore.length).split('\n').find((l) => l.includes('Desktop update')));
  assert.match(record, /^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[app_lib\]\[WARN\] Desktop update install failed: /);
  assert.equal(record.slice(record.indexOf('failed: ') + 'failed: '.length), detail);
  assert.equal(host.child.exitCode, null, 'the program keeps running');
  assert.deepEqual(downloadsLeft(), [], 'nothing refused is kept');
}

test('an installer signed with another key is refused, never started, and the failure is logged', async () => {
  const bytes = installerScript('other-key');
  publish('Moxlin-1.0.36-x86_64.AppImage', bytes, signInstaller(bytes, freshKey(), { trustedComment: releaseComment({ version: NEWER }) }));
  const logBefore = logText();
  await checkAndInstall();
  await refusedWith('The signature verification failed', logBefore);
  await sleep(500);
  assert.equal(existsSync(join(markers, 'other-key')), false);
});

test('a verified installer the system cannot run is a launch error and the program keeps running', async () => {
  const bytes = Buffer.from('signed, but neither a program nor a script\n');
  publish('Moxlin-1.0.36-x86_64.AppImage', bytes, signInstaller(bytes, devTestKey(), { trustedComment: releaseComment({ version: NEWER }) }));
  const logBefore = logText();
  await checkAndInstall();
  await refusedWith('The installer could not be started: Exec format error.', logBefore);
});

test('an installer signed with the built-in key is downloaded, verified and started, and the program ends with 0', async () => {
  const bytes = installerScript('verified');
  publish('Moxlin-1.0.36-x86_64.AppImage', bytes, signInstaller(bytes, devTestKey(), { trustedComment: releaseComment({ version: NEWER }) }));
  await checkAndInstall();
  const ending = await within(host.exited, 30000, 'still running');
  assert.deepEqual(ending, { code: 0, signal: null });
  const ran = await waitFor('the installer to run', () => existsSync(join(markers, 'verified')) && readFileSync(join(markers, 'verified'), 'utf8'));
  // Started on its own, in a session of its own, so it outlives the program it replaces.
  const [, session, pid] = ran.match(/^ran with 0 arguments, session (\d+), pid (\d+)$/m) ?? [];
  assert.ok(session && session === pid, ran);
});
