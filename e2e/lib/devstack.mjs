// The local dev stack for end-to-end tests: an Auth emulator of the test file's own (never a
// running one of the developer's, whose accounts and mails the tests would change), a freshly
// seeded SQLite file in a temp folder, the devservice on 127.0.0.1:5180 (the origin the web
// build has baked in) and the media room on a free port (the devservice hands its URL out).
// Tests run one file at a time, so one stack at a time holds the ports.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const devserviceDir = fileURLToPath(new URL('../../devservice/', import.meta.url));
const tsxCli = join(devserviceDir, 'node_modules', 'tsx', 'dist', 'cli.mjs');
const mainTs = join(devserviceDir, 'src', 'main.ts');
export const DEV_API_ORIGIN = 'http://127.0.0.1:5180';
const DEV_EMULATOR_PORT = 9099;

async function loadEmulatorStarter() {
  const { tsImport } = await import(pathToFileURL(join(devserviceDir, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs')).href);
  return tsImport('./src/identity/authEmulator.ts', pathToFileURL(join(devserviceDir, 'package.json')).href);
}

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

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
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
    child = spawn(process.execPath, [tsxCli, mainTs, 'media-room'], { cwd: devserviceDir, env, stdio: ['ignore', 'pipe', 'pipe'] });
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
  // The web build reaches the emulator at the dev stack's address, 127.0.0.1:9099.
  const emulatorHost = `127.0.0.1:${DEV_EMULATOR_PORT}`;
  if (await answers(`http://${emulatorHost}/`)) {
    throw new Error(`Something already answers at ${emulatorHost}; stop it (a running dev stack's Auth emulator?) before the end-to-end tests, which start one of their own.`);
  }
  const { startEmulator } = await loadEmulatorStarter();
  // testHome.mjs has taken MOXLIN_AUTH_EMULATOR_HOST out of the environment, so this starts one.
  const emulator = await startEmulator({ port: DEV_EMULATOR_PORT });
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
    service = spawn(process.execPath, [tsxCli, mainTs, 'serve'], { cwd: devserviceDir, env, stdio: ['ignore', 'pipe', 'pipe'] });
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
