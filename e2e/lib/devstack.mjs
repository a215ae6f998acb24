// The local dev stack for end-to-end tests: the test run's shared Auth emulator, emptied for this
// test file (scripts/run-tests starts it), or else an emulator of the file's own (never a running
// one of the developer's, whose accounts and mails the tests would change); a freshly seeded
// SQLite file in a temp folder, the devservice on 127.0.0.1:5180 (the origin the web build has
// baked in) and the media room on a free port (the devservice hands its URL out). Tests run one
// file at a time, so one stack at a time holds the ports.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { devserviceDir, devserviceModule } from './devserviceModules.mjs';
import { freePort } from './host.mjs';

const tsxCli = join(devserviceDir, 'node_modules', 'tsx', 'dist', 'cli.mjs');
const mainTs = join(devserviceDir, 'src', 'main.ts');
export const DEV_API_ORIGIN = 'http://127.0.0.1:5180';
const DEV_EMULATOR_PORT = 9099;
const PROJECT_ID = 'demo-moxlin';

function run(args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [tsxCli, mainTs, ...args], { cwd: devserviceDir, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (c) => (out += c));
    child.stderr.on('data', (c) => (err += c));
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`devservice ${args.join(' ')} failed (${code}): ${err || out}`))));
  });
}

async function answers(url) {
  try {
    await fetch(url, { signal: AbortSignal.timeout(2000) });
    return true;
  } catch {
    return false;
  }
}

async function waitUntilAnswering(url, child, output, what = 'The devservice') {
  for (let i = 0; i < 300; i++) {
    if (await answers(url)) return;
    if (child.exitCode !== null) throw new Error(`${what} ended before it answered:\n${output()}`);
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what} did not answer at ${url} within 60 s:\n${output()}`);
}

// The stack's processes end with the test process even when it ends without stopping the stack
// (an error nothing caught): left running, they would hold the ports and fail every later file.
const stackProcesses = new Set();
// TERM, not KILL: tsx passes it on to the process that runs the service.
process.on('exit', () => {
  for (const child of stackProcesses) child.kill('SIGTERM');
});
function tracked(child) {
  stackProcesses.add(child);
  child.once('exit', () => stackProcesses.delete(child));
  return child;
}

async function stopChild(child) {
  if (!child || child.exitCode !== null) return;
  const exited = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await Promise.race([exited, new Promise((r) => setTimeout(r, 10_000))]);
  if (child.exitCode === null) child.kill('SIGKILL');
}

/** The media room as its own process; `restart()` stops it and starts it again on its port. */
function mediaRoomProcess(env, url) {
  let child = null;
  let output = '';
  const start = async () => {
    child = tracked(spawn(process.execPath, [tsxCli, mainTs, 'media-room'], { cwd: devserviceDir, env, stdio: ['ignore', 'pipe', 'pipe'] }));
    child.stdout.on('data', (c) => (output += c));
    child.stderr.on('data', (c) => (output += c));
    await waitUntilAnswering(`${url.replace(/^ws/, 'http')}/rtc/validate`, child, () => output, 'The media room');
  };
  return {
    start,
    stop: () => stopChild(child),
    async restart() {
      await stopChild(child);
      await start();
    },
    output: () => output,
  };
}

/**
 * The Auth emulator at the dev stack's address, 127.0.0.1:9099, where the web build reaches it:
 * the test run's shared one emptied for this file (its stop leaves it running for the next file),
 * or one started for this file when the run has none.
 */
async function emulatorForThisFile() {
  const host = `127.0.0.1:${DEV_EMULATOR_PORT}`;
  const shared = await devserviceModule('./src/identity/testEmulator.ts');
  const run = shared.testRunEmulator();
  if (!run.ok) throw new Error(run.message);
  if (run.host !== null) {
    if (run.host !== host) throw new Error(`The test run's Auth emulator answers at ${run.host}; the web build reaches one only at ${host}.`);
    const emptied = await shared.resetEmulator(run.host, PROJECT_ID);
    if (!emptied.ok) throw new Error(emptied.message);
    return { host: run.host, stop: async () => undefined };
  }
  if (await answers(`http://${host}/`)) {
    throw new Error(`Something already answers at ${host}; stop it (a running dev stack's Auth emulator?) before the end-to-end tests, which start one of their own.`);
  }
  const { startEmulator } = await devserviceModule('./src/identity/authEmulator.ts');
  // testHome.mjs has taken MOXLIN_AUTH_EMULATOR_HOST out of the environment, so this starts one.
  return startEmulator({ port: DEV_EMULATOR_PORT });
}

/**
 * Starts the stack. `testControls` turns on the devservice's /__test routes (request delays).
 * `storagePort` is where the upload storage listens: any free port unless given (the desktop
 * host's dev build sends pieces to 9443 only).
 * Returns `{ apiOrigin, emulatorHost, users, dataDir, mediaRoom, stop() }`; `users` are the seeded
 * sign-ins (`key`, `id`, `uid`, `name`, `email`, `password`); `dataDir` holds the stack's SQLite
 * file (`devservice.sqlite`) and stored uploads, removed by `stop()`; `mediaRoom` is `{ url,
 * restart(), output() }` (a restart keeps the rooms, as a restarted LiveKit server with its rooms
 * would).
 */
export async function startDevStack({ testControls = false, storagePort = 0 } = {}) {
  if (await answers(`${DEV_API_ORIGIN}/api/v1/health`)) {
    throw new Error(`Something already answers at ${DEV_API_ORIGIN}; stop it (a running dev stack?) before the end-to-end tests.`);
  }
  const emulator = await emulatorForThisFile();
  const dataDir = mkdtempSync(join(tmpdir(), 'moxlin-e2e-devservice-'));
  let service = null;
  let media = null;
  const stop = async () => {
    await stopChild(service);
    await media?.stop();
    await emulator.stop();
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    const mediaUrl = `ws://127.0.0.1:${await freePort()}`;
    const env = {
      ...process.env,
      MOXLIN_LIVEKIT_URL: mediaUrl,
      MOXLIN_MEDIA_ROOM: 'local',
      MOXLIN_DATA_DIR: dataDir,
      MOXLIN_AUTH_EMULATOR_HOST: emulator.host,
      MOXLIN_AUTH_MODE: 'emulator',
      MOXLIN_DEVSERVICE_PORT: '5180',
      MOXLIN_DEVSERVICE_HOST: '127.0.0.1',
      // Any free port by default, so a dev stack's storage on 9443 does not stop a test run.
      MOXLIN_STORAGE_PORT: String(storagePort),
      MOXLIN_DEVSERVICE_TEST_CONTROLS: testControls ? '1' : '0',
    };
    const { users } = JSON.parse(await run(['seed', '--json'], env));
    media = mediaRoomProcess(env, mediaUrl);
    await media.start();
    let output = '';
    service = tracked(spawn(process.execPath, [tsxCli, mainTs, 'serve'], { cwd: devserviceDir, env, stdio: ['ignore', 'pipe', 'pipe'] }));
    service.stdout.on('data', (c) => (output += c));
    service.stderr.on('data', (c) => (output += c));
    await waitUntilAnswering(`${DEV_API_ORIGIN}/api/v1/health`, service, () => output);
    const mediaRoom = { url: mediaUrl, restart: media.restart, output: media.output };
    return { apiOrigin: DEV_API_ORIGIN, emulatorHost: emulator.host, users, dataDir, mediaRoom, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
