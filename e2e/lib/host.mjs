// Drives the real moxlin-desktop: starts it with a private home, connects puppeteer-core over
// Chromium's remote-debugging protocol (test builds honour QTWEBENGINE_REMOTE_DEBUGGING), and
// hands out the page of each window. Every window is a page target; `newPage` is not supported
// by the webview, so tests open windows through the client itself.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, readFileSync, existsSync, chmodSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export { puppeteer };

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const binary = process.env.MOXLIN_DESKTOP_BINARY ?? join(repo, 'build/bin/moxlin-desktop');
export const ASSET_ORIGIN = 'app://localhost';

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, probe, { timeout = 20000, interval = 100 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(interval);
  }
}

// A private user: home, XDG directories, and a stand-in for the desktop's default browser that
// records every address handed to it (this machine has no desktop session to open them in).
export function makeUser() {
  const home = mkdtempSync(join(tmpdir(), 'moxlin-e2e-'));
  const dirs = { HOME: home };
  for (const [name, sub] of [
    ['XDG_CONFIG_HOME', '.config'], ['XDG_DATA_HOME', '.local/share'], ['XDG_STATE_HOME', '.local/state'],
    ['XDG_CACHE_HOME', '.cache'], ['XDG_RUNTIME_DIR', 'runtime'],
  ]) {
    dirs[name] = join(home, sub);
    mkdirSync(dirs[name], { recursive: true, mode: 0o700 });
  }
  const openedLog = join(home, 'opened-urls.log');
  const browser = join(home, 'record-browser.sh');
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(browser, 0o755);
  // The recorder is this user's default handler for web and mail addresses, as a browser and a
  // mail program would be on a desktop.
  const applications = join(dirs.XDG_DATA_HOME, 'applications');
  mkdirSync(applications, { recursive: true });
  const schemes = ['http', 'https', 'mailto'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(join(applications, 'record-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${browser} %u\nMimeType=${schemes.join(';')};\nNoDisplay=true\n`);
  writeFileSync(join(dirs.XDG_CONFIG_HOME, 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=record-browser.desktop`).join('\n')}\n`);
  return { home, env: { ...dirs, BROWSER: browser }, openedLog };
}

export class Host {
  constructor(user, child, debugPort) {
    this.user = user;
    this.child = child;
    this.debugPort = debugPort;
    this.stdout = '';
    this.stderr = '';
    child.stdout.on('data', (d) => { this.stdout += d; });
    child.stderr.on('data', (d) => { this.stderr += d; });
    // A client that cannot be started at all (a binary being rebuilt, say) fails the test that
    // started it, instead of an unhandled error ending the test process with its stack running.
    this.startError = null;
    this.exited = new Promise((resolveExit) => {
      child.on('exit', (code, signal) => resolveExit({ code, signal }));
      child.on('error', (error) => {
        this.startError = error;
        resolveExit({ code: null, signal: null, error });
      });
    });
    this.browser = null;
  }

  get env() { return this.user.env; }

  openedUrls() {
    return existsSync(this.user.openedLog) ? readFileSync(this.user.openedLog, 'utf8').split('\n').filter(Boolean) : [];
  }

  async connect() {
    const browserURL = `http://127.0.0.1:${this.debugPort}`;
    this.browser = await waitFor('the remote-debugging endpoint', async () => {
      if (this.startError) throw new Error(`the client could not be started: ${this.startError.message}`);
      if (this.child.exitCode !== null) throw new Error(`client exited with ${this.child.exitCode}: ${this.stderr.slice(-2000)}`);
      return puppeteer.connect({ browserURL, defaultViewport: null });
    });
    return this.browser;
  }

  // The page whose address satisfies `match` (a predicate on the URL, or a URL prefix).
  async page(match, { timeout = 20000 } = {}) {
    const test = typeof match === 'function' ? match : (url) => url.startsWith(match);
    return waitFor(`a page matching ${match}`, async () => {
      const pages = await this.browser.pages();
      return pages.find((p) => test(p.url()));
    }, { timeout });
  }

  // The page of the window labelled `label` (asset-origin pages with the bridge).
  async windowPage(label, { timeout = 20000 } = {}) {
    return waitFor(`the page of window ${label}`, async () => {
      for (const page of await this.browser.pages()) {
        if (!page.url().startsWith(`${ASSET_ORIGIN}/`)) continue;
        const seen = await page.evaluate(() => document.readyState === 'complete' && (window.__MOXLIN_IPC__?.windowLabel ?? null)).catch(() => null);
        if (seen === label) return page;
      }
      return null;
    }, { timeout });
  }

  mainPage() {
    return this.windowPage('main');
  }

  // Starts a second process of the same user (same runtime directory, so the same instance lock).
  runSecond(args = [], { timeout = 20000 } = {}) {
    const env = { ...this.launchEnv };
    delete env.QTWEBENGINE_REMOTE_DEBUGGING;
    const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    return new Promise((resolveRun, reject) => {
      const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error(`second start did not end within ${timeout} ms`)); }, timeout);
      child.on('exit', (code, signal) => { clearTimeout(timer); resolveRun({ code, signal, output }); });
    });
  }

  async stop() {
    try { this.browser?.disconnect(); } catch { /* already gone */ }
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
      const done = await Promise.race([this.exited, sleep(5000).then(() => null)]);
      if (!done) { this.child.kill('SIGKILL'); await this.exited; }
    }
    rmSync(this.user.home, { recursive: true, force: true });
  }
}

// Starts the client. `env` adds variables (MOXLIN_TEST_WINDOWS and the like).
export async function startHost({ args = [], env = {} } = {}) {
  if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`);
  const user = makeUser();
  const debugPort = await freePort();
  const launchEnv = {
    ...process.env,
    ...user.env,
    QTWEBENGINE_DISABLE_SANDBOX: '1', // tests run as root, where Chromium's sandbox cannot start
    QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${debugPort}`,
    QT_QPA_PLATFORM: 'xcb',
    ...env,
  };
  const child = spawn(binary, args, { env: launchEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const host = new Host(user, child, debugPort);
  host.launchEnv = launchEnv;
  await host.connect();
  return host;
}
