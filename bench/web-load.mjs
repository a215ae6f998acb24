// The web application's start-up cost: the JavaScript and CSS the entry document loads before
// anything else (bytes, gzipped), and the time to the sign-in page's first contentful paint in
// the desktop client and in Debian's Chromium loading the same build. Prints a table; nothing
// here fails on a figure. Run: scripts/with-display node bench/web-load.mjs
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, freePort, waitFor, sleep, puppeteer, binary } from '../e2e/lib/host.mjs';
import { serveWebApp, webDist } from '../e2e/lib/web-server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const GOAL_KB = 350;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor((s.length - 1) / 2)];
};

// What the entry document makes the browser fetch before the application can render: classic
// and module scripts, module preloads and style sheets (lazily imported chunks are not counted).
function initialFiles() {
  const html = readFileSync(join(webDist, 'index.html'), 'utf8');
  const refs = [
    ...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g),
    ...html.matchAll(/<link[^>]*rel="(?:modulepreload|stylesheet)"[^>]*href="([^"]+)"/g),
  ].map((m) => m[1]);
  return refs.map((ref) => {
    const bytes = readFileSync(join(webDist, ref));
    return { ref, raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
}

const firstContentfulPaint = (page) =>
  waitFor('the first contentful paint', () =>
    page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null),
  );

async function hostPaint() {
  const host = await startHost();
  try {
    const page = await host.mainPage();
    await page.waitForSelector('[data-page="signin"]');
    return await firstContentfulPaint(page);
  } finally {
    await host.stop();
  }
}

async function chromiumPaint(url) {
  const profile = mkdtempSync(join(tmpdir(), 'moxlin-bench-web-'));
  const port = await freePort();
  const child = spawn('/usr/bin/chromium', [
    `--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--window-size=1280,840',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--no-sandbox', '--disable-gpu',
  ], { stdio: 'ignore' });
  try {
    const browser = await waitFor('the Chromium debugging endpoint', () => puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }));
    const page = await waitFor('the sign-in page', async () => (await browser.pages()).find((p) => p.url().startsWith(url)));
    await page.waitForSelector('[data-page="signin"]');
    const paint = await firstContentfulPaint(page);
    browser.disconnect();
    return paint;
  } finally {
    child.kill('SIGTERM');
    await sleep(300);
    rmSync(profile, { recursive: true, force: true });
  }
}

const files = initialFiles();
const sum = (pick, kind) => files.filter((f) => f.ref.endsWith(kind)).reduce((n, f) => n + f[pick], 0);
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const jsGzip = sum('gzip', '.js');
const cssGzip = sum('gzip', '.css');

const site = await serveWebApp();
const chromium = [];
const desktop = [];
for (let round = 0; round < ROUNDS; round++) {
  chromium.push(await chromiumPaint(`${site.origin}/signin`));
  if (existsSync(binary)) desktop.push(await hostPaint());
}
await site.close();

const rows = [
  ['initial JavaScript, gzipped', kb(jsGzip), `raw ${kb(sum('raw', '.js'))}`],
  ['initial CSS, gzipped', kb(cssGzip), `raw ${kb(sum('raw', '.css'))}`],
  ['initial JavaScript + CSS, gzipped', kb(jsGzip + cssGzip), `goal <= ${GOAL_KB} KB (${jsGzip + cssGzip <= GOAL_KB * 1024 ? 'met' : 'not met'})`],
  [`sign-in first contentful paint, moxlin-desktop (median of ${desktop.length})`, desktop.length ? `${median(desktop).toFixed(0)} ms` : 'no host binary', ''],
  [`sign-in first contentful paint, Chromium (median of ${chromium.length})`, `${median(chromium).toFixed(0)} ms`, 'same build from a loopback server'],
];
const table = ['| benchmark | value | note |', '|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
console.log(table);
console.log(`\ninitial files: ${files.map((f) => `${f.ref} (${kb(f.gzip)})`).join(', ')}`);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'web-load.md'), `${new Date().toISOString()}\n\n${table}\n`);
process.exit(0);
