// Another user of the same computer must not be able to answer the client's sign-in listener
// first. Every user can list every process's command line and the listening loopback ports, so
// the sign-in address, whose state token is all the listener asks of a caller besides headers
// anyone can write, must be on no command line: not the opener's and not the browser's, which
// keeps running with its arguments for as long as it is open.
//
// The second user is the system's "nobody", reached with runuser (the tests run as root). The
// user's browser is a stand-in that records what it was given and keeps running, as a browser
// does; it is this user's default browser for the test.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, waitFor } from './lib/host.mjs';
import { readHandOff } from './lib/sign-in-hand-off.mjs';

let host;
let main;
let scratch;
let browserLog;
const browserLines = () => (existsSync(browserLog) ? readFileSync(browserLog, 'utf8').split('\n').filter(Boolean) : []);

// Runs `args` as the other user: its standard output and error and how it ended.
function asOtherUser(args, input) {
  const run = spawnSync('runuser', ['-u', 'nobody', '--', ...args], { encoding: 'utf8', input, cwd: '/' });
  return { out: run.stdout, err: run.stderr, code: run.status };
}

before(async () => {
  assert.equal(spawnSync('runuser', ['-u', 'nobody', '--', 'true']).status, 0, 'this test needs root and the user "nobody"');
  // The lingering browser: the user's browser by every road a client may take ($BROWSER and the
  // desktop's default handler of web addresses).
  scratch = mkdtempSync(join(tmpdir(), 'moxlin-hand-off-'));
  browserLog = join(scratch, 'browser.log');
  const browser = join(scratch, 'lingering-browser.sh');
  writeFileSync(browser, `#!/bin/sh\nsleep 600 &\nprintf 'pid %s\\npid %s\\n%s\\n' "$$" "$!" "$1" >> '${browserLog}'\nwait\n`);
  chmodSync(browser, 0o755);
  host = await startHost({ env: { BROWSER: browser } });
  writeFileSync(join(host.env.XDG_DATA_HOME, 'applications', 'lingering-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  writeFileSync(join(host.env.XDG_CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=lingering-browser.desktop\nx-scheme-handler/https=lingering-browser.desktop\n');
  main = await host.mainPage();
});

after(async () => {
  await main?.evaluate(() => window.__MOXLIN_IPC__.invoke('cancel_browser_sign_in')).catch(() => {});
  for (const line of browserLines().filter((l) => l.startsWith('pid '))) {
    try { process.kill(Number(line.slice(4))); } catch { /* already gone */ }
  }
  await host?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test('another user finds the sign-in state on no command line, cannot read the page, and cannot answer the listener', async () => {
  await main.evaluate(() => {
    window.__signIn = { url: null, outcome: null };
    window.__MOXLIN_IPC__.listen('desktop-sign-in-url', (e) => { window.__signIn.url = e.payload; });
    window.__MOXLIN_IPC__.invoke('browser_sign_in', { provider: 'google' })
      .then((ok) => { window.__signIn.outcome = { ok }; }, (err) => { window.__signIn.outcome = { err }; });
  });
  const address = new URL(await waitFor('the sign-in address', () => main.evaluate(() => window.__signIn.url)));
  const state = address.searchParams.get('state');
  const callback = address.searchParams.get('callback');
  assert.match(state, /^[0-9a-f]{64}$/);
  // The browser runs and holds what it was given.
  const handed = await waitFor('the browser to start', () => browserLines().find((l) => !l.startsWith('pid ')));

  // Every command line the other user can see, and every 64-digit token on them.
  const listing = asOtherUser(['/bin/sh', '-c', 'for f in /proc/[0-9]*/cmdline; do tr "\\0" " " < "$f" 2>/dev/null; echo; done']);
  assert.equal(listing.code, 0, listing.err);
  assert.ok(listing.out.includes(handed), 'the listing shows the browser');
  const candidates = [...new Set(listing.out.match(/[0-9a-f]{64}/g) ?? [])];

  // The other user answers the listener with every token it could find, and with a guess, and
  // with a genuine sign-in link of the identity provider (here the dev stack's Auth emulator) to
  // an account of its own, so that this user would end up signed in as the intruder.
  const answers = asOtherUser(['/usr/bin/node', '--input-type=module', '-'], `
    const tokens = ${JSON.stringify([...candidates, '0'.repeat(64)])};
    const statuses = [];
    for (const state of tokens) {
      const body = new URLSearchParams({ uid: 'intruder', state, email: 'intruder@evil.test',
        link: 'http://127.0.0.1:9099/emulator/action?mode=signIn&oobCode=intruder&apiKey=k' });
      // Once a sign-in has ended its listener is gone: the connection is refused.
      const answer = await fetch(${JSON.stringify(callback)}, { method: 'POST', body, headers: { origin: ${JSON.stringify(address.origin)} } })
        .catch((error) => ({ status: error.cause?.code ?? 'failed' }));
      statuses.push(answer.status);
    }
    console.log(JSON.stringify(statuses));
  `);
  assert.equal(answers.code, 0, answers.err);
  const statuses = JSON.parse(answers.out);

  // What the browser got: a page of this user's alone that forwards to the address.
  const page = existsSync(handed.replace(/^file:\/\//, '')) ? readHandOff(handed) : null;
  const read = page && asOtherUser(['/bin/cat', page.path]);
  assert.deepEqual({
    stateOnACommandLine: listing.out.includes(state),
    answersAccepted: statuses.filter((s) => s === 200).length,
    signInOutcome: await main.evaluate(() => window.__signIn.outcome),
    pageForwardsToTheAddress: page?.address === address.href,
    pageReadableByTheOtherUser: !read || read.code === 0,
  }, {
    stateOnACommandLine: false,
    answersAccepted: 0,
    signInOutcome: null,
    pageForwardsToTheAddress: true,
    pageReadableByTheOtherUser: false,
  });
});
