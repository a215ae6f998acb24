/**
 * Test support: real livekit-client participants in Debian's Chromium (fake camera and
 * microphone), each in its own browser context, loaded from a small page server on loopback.
 * `call.run(expression)` evaluates a `harness.*` call in the page (see harness.js).
 */
import http from 'node:http';
import { readFileSync } from 'node:fs';
import type { AddressInfo } from 'node:net';
import { createRequire } from 'node:module';
import { chromium, type Browser, type Page } from 'playwright-core';

const require = createRequire(import.meta.url);
// The package's `require` entry is its browser bundle (UMD, `window.LivekitClient`).
const SDK_FILE = require.resolve('livekit-client');
const HARNESS_FILE = new URL('./harness.js', import.meta.url);

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run',
  '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required',
  // The room's ICE candidates include loopback; Chromium ignores those unless told otherwise.
  '--allow-loopback-in-peer-connection',
];

export interface CallPage {
  identity: string;
  page: Page;
  /** Evaluates `harness.<call>` in the page, e.g. run('join', url, token). */
  run<T = unknown>(method: string, ...args: unknown[]): Promise<T>;
  console: string[];
}

export interface CallBrowser {
  open(identity: string): Promise<CallPage>;
  close(): Promise<void>;
}

async function servePages(): Promise<{ origin: string; close(): Promise<void> }> {
  const files: Record<string, () => [string, Buffer]> = {
    '/': () => ['text/html', Buffer.from('<!doctype html><meta charset="utf-8"><title>call</title><script src="/sdk.js"></script><script src="/harness.js"></script>')],
    '/sdk.js': () => ['text/javascript', readFileSync(SDK_FILE)],
    '/harness.js': () => ['text/javascript', readFileSync(HARNESS_FILE)],
  };
  const server = http.createServer((req, res) => {
    const file = files[req.url ?? ''];
    if (!file) return void res.writeHead(404).end();
    const [type, body] = file();
    res.writeHead(200, { 'content-type': type }).end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

export async function launchCallBrowser(): Promise<CallBrowser> {
  const pages = await servePages();
  let browser: Browser;
  try {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  } catch (error) {
    await pages.close();
    throw error;
  }
  return {
    async open(identity) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const page = await context.newPage();
      const lines: string[] = [];
      page.on('console', (m) => lines.push(`[${m.type()}] ${m.text()}`));
      page.on('pageerror', (e) => lines.push(`[pageerror] ${e.message}`));
      await page.goto(`${pages.origin}/`);
      return {
        identity,
        page,
        console: lines,
        run: <T>(method: string, ...args: unknown[]) =>
          page.evaluate(`harness.${method}(...${JSON.stringify(args)})`) as Promise<T>,
      };
    },
    async close() {
      await browser.close().catch(() => undefined);
      await pages.close();
    },
  };
}

/** Polls `probe` until `done` holds; fails with the last value seen after `limitMs`. */
export async function until<T>(what: string, probe: () => Promise<T>, done: (value: T) => boolean, limitMs = 30_000): Promise<T> {
  const end = Date.now() + limitMs;
  let last: T;
  for (;;) {
    last = await probe();
    if (done(last)) return last;
    if (Date.now() > end) throw new Error(`${what}: not within ${limitMs / 1000} s; last seen ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}
