// Remote debugging hands every page of the client, with its session, to any local process. The
// client takes no remote-debugging switch from Chromium's flag variable or from its command
// line, in any build. (Test builds keep one road for the test harness, QTWEBENGINE_REMOTE_DEBUGGING,
// which release builds clear as well; this test leaves it unset.) The release build's removal
// of the switches is the same code this test build runs.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { rmSync } from 'node:fs';
import { binary, freePort, makeUser, waitFor } from './lib/host.mjs';

let child;
let user;

after(async () => {
  if (child && child.exitCode === null && child.signalCode === null) {
    const ended = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await ended;
  }
  if (user) rmSync(user.home, { recursive: true, force: true });
});

const answers = (port) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1');
  socket.once('connect', () => { socket.destroy(); resolve(true); });
  socket.once('error', () => resolve(false));
});

test('debugging switches in the flag variable and on the command line open no debugging port', async () => {
  user = makeUser();
  const [fromFlags, fromArguments, fromEngineArguments] = [await freePort(), await freePort(), await freePort()];
  const env = {
    ...process.env,
    ...user.env,
    QTWEBENGINE_DISABLE_SANDBOX: '1', // tests run as root, where Chromium's sandbox cannot start
    QT_QPA_PLATFORM: 'xcb',
    MOXLIN_TEST_TIMING: '1', // a line on standard error once the main window's page has loaded
    QTWEBENGINE_CHROMIUM_FLAGS: `--remote-debugging-port=${fromFlags} --remote-debugging-address=127.0.0.1`,
  };
  delete env.QTWEBENGINE_REMOTE_DEBUGGING;
  child = spawn(binary, [`--remote-debugging-port=${fromArguments}`, '--webEngineArgs', `--remote-debugging-port=${fromEngineArguments}`],
    { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  // The engine opens a debugging port while it starts, long before a page has loaded.
  await waitFor('the main window to load its page', () => {
    if (child.exitCode !== null) throw new Error(`the client ended: ${output.slice(-2000)}`);
    return /moxlin-test: main load-finished/.test(output);
  }, { timeout: 60000 });
  assert.deepEqual({
    flags: await answers(fromFlags),
    arguments: await answers(fromArguments),
    engineArguments: await answers(fromEngineArguments),
    announced: /DevTools listening/.test(output),
  }, { flags: false, arguments: false, engineArguments: false, announced: false });
});
