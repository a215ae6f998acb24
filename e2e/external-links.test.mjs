// The real client hands a link to a browser that keeps running (as a handler that runs the
// browser in the foreground does): open_external answers once the browser has started, and the
// page's other calls answer meanwhile, so no window waits for a browser to close.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, waitFor } from './lib/host.mjs';

let host;
let dir;
const log = () => join(dir, 'browser.log');
const logText = () => (existsSync(log()) ? readFileSync(log(), 'utf8') : '');

before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'moxlin-slow-browser-'));
  // Runs until the test releases it, or for eight seconds at most: less than the ten seconds an
  // opener that waited for its handler would have held the client, so such a wait shows here.
  const browser = join(dir, 'slow-browser.sh');
  writeFileSync(browser, [
    '#!/bin/sh',
    `printf 'started %s\\n' "$1" >> '${log()}'`,
    'i=0',
    `while [ ! -e '${join(dir, 'release')}' ] && [ $i -lt 80 ]; do sleep 0.1; i=$((i+1)); done`,
    `if [ $i -lt 80 ]; then echo released >> '${log()}'; else echo 'ran out' >> '${log()}'; fi`,
    '',
  ].join('\n'));
  chmodSync(browser, 0o755);
  host = await startHost({ env: { BROWSER: browser } });
});

after(async () => {
  writeFileSync(join(dir, 'release'), 'go');
  await host?.stop();
  rmSync(dir, { recursive: true, force: true });
});

test('open_external answers once the browser has started, and another call answers while the browser runs', async () => {
  const page = await host.mainPage();
  const answers = await page.evaluate(async () => {
    const ipc = window.__MOXLIN_IPC__;
    const link = ipc.invoke('open_external', { url: 'https://example.com/slow?x=1' });
    const other = ipc.invoke('screen_permission_status', {});
    return { link: await link, other: await other };
  });
  assert.deepEqual(answers, { link: null, other: true });
  // Both answers came while the browser was still running: it neither ended nor ran out.
  assert.doesNotMatch(logText(), /released|ran out/);

  writeFileSync(join(dir, 'release'), 'go');
  await waitFor('the browser to be released', () => logText().includes('released'));
  assert.equal(logText(), 'started https://example.com/slow?x=1\nreleased\n');
});
