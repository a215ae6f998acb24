// The web application's start-up cost: the JavaScript and CSS the entry document loads before
// anything else (bytes, gzipped), and the first contentful paint of the sign-in page and of a
// signed-in workspace home in the desktop client and in Debian's Chromium loading the same build,
// host against Chromium in the same run, rounds interleaved. Prints a table; nothing here fails on
// a figure. Run: scripts/with-display node bench/web-load.mjs
// The workspace home needs the dev stack's fixed ports (5180, 9099); where other runs may hold
// them, run this in a network namespace of its own (see README.md).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync, mkdirSync, writeFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir, loadavg } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, freePort, waitFor, sleep, puppeteer, binary, ASSET_ORIGIN } from '../e2e/lib/host.mjs';
import { serveWebApp, webDist } from '../e2e/lib/web-server.mjs';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { signInHost, WORKSPACE } from '../e2e/lib/chatMembers.mjs';
import { listProcesses } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const GOAL_KB = 350;
const GOAL_RATIO = 1.0;
const HOME_PATH = `/p/${WORKSPACE}/home`;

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

// The first contentful paint of the page's current document, in milliseconds after its
// navigation started.
const firstContentfulPaint = (page) =>
  waitFor('the first contentful paint', () =>
    page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null),
  );

// Opens `path` as a new document and waits for `selector` and the document's first paint.
async function paintOf(page, origin, path, selector) {
  await page.goto(`${origin}${path}`);
  await page.waitForSelector(selector, { timeout: 30000 });
  return firstContentfulPaint(page);
}

// The webviews' disk caches, emptied before each round so every start fetches and compiles the
// application afresh, as a first start after an update does; sessions and stores stay.
function removeCaches(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue;
    const path = join(dir, entry.name);
    if (['Cache', 'Code Cache', 'GPUCache'].includes(entry.name)) rmSync(path, { recursive: true, force: true });
    else removeCaches(path);
  }
}

// A user of the desktop client whose folders outlive each start (the client's own start makes a
// throwaway user; these variables take its place).
function persistentHostUser() {
  const home = mkdtempSync(join(tmpdir(), 'moxlin-bench-host-'));
  const env = { HOME: home };
  for (const [name, sub] of [['XDG_CONFIG_HOME', '.config'], ['XDG_DATA_HOME', '.local/share'], ['XDG_STATE_HOME', '.local/state'], ['XDG_CACHE_HOME', '.cache'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    env[name] = join(home, sub);
    mkdirSync(env[name], { recursive: true, mode: 0o700 });
  }
  return { home, env };
}

async function withHost(env, use) {
  const host = await startHost({ env });
  try {
    return await use(await host.mainPage());
  } finally {
    await host.stop();
  }
}

// Chromium in app mode on `url` with the profile in `profile`, as the benchmarks run it.
async function withChromium(url, profile, use) {
  const port = await freePort();
  const child = spawn('/usr/bin/chromium', [
    `--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--window-size=1280,840',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--no-sandbox', '--disable-gpu',
  ], { stdio: 'ignore' });
  const exited = new Promise((r) => child.on('exit', r));
  try {
    const browser = await waitFor('the Chromium debugging endpoint', () => puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }));
    const page = await waitFor('the app page', async () => (await browser.pages()).find((p) => p.url().startsWith(new URL(url).origin)));
    const result = await use(page);
    browser.disconnect();
    return result;
  } finally {
    // A clean exit, so the signed-in profile is written out for the next start; its helper
    // processes (network service, crash handler) go a moment after the browser.
    child.kill('SIGTERM');
    await Promise.race([exited, sleep(10000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await waitFor('Chromium to let go of its profile', () => !listProcesses().some((p) => p.cmdline.includes(profile)), { timeout: 15000 });
  }
}

// The entry script the host's embedded build loads, to tell when it is not the build Chromium gets.
const entryScriptOf = (page) => page.evaluate(() => new URL(document.querySelector('script[type="module"]').src).pathname);

async function hostSignInPaint() {
  return withHost({}, async (page) => {
    await page.waitForSelector('[data-page="signin"]');
    const paint = await firstContentfulPaint(page);
    embeddedEntry = await entryScriptOf(page);
    return paint;
  });
}

async function chromiumSignInPaint(url) {
  const profile = mkdtempSync(join(tmpdir(), 'moxlin-bench-web-'));
  try {
    return await withChromium(url, profile, async (page) => {
      await page.waitForSelector('[data-page="signin"]');
      return firstContentfulPaint(page);
    });
  } finally {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

// The workspace home, signed in: each start lands where the client puts a signed-in user, and
// then opens the home as a new document. The desktop client always starts on its own first page,
// so Chromium is driven the same way rather than started on the home's address.
async function homePaint(page, origin) {
  await firstContentfulPaint(page);
  return paintOf(page, origin, HOME_PATH, '[data-page="home"]');
}

async function measureHome(stack) {
  const hostUser = persistentHostUser();
  const chromiumProfile = mkdtempSync(join(tmpdir(), 'moxlin-bench-web-home-'));
  const signIn = (origin) => async (page) => {
    await page.waitForSelector('[data-page="signin"]');
    await signInHost(stack, page, 'ada');
    return page.goto(`${origin}${HOME_PATH}`).then(() => page.waitForSelector('[data-page="home"]', { timeout: 30000 }));
  };
  const host = [];
  const chromium = [];
  try {
    await withHost(hostUser.env, signIn(ASSET_ORIGIN));
    await withChromium(`${stack.apiOrigin}/signin`, chromiumProfile, signIn(stack.apiOrigin));
    for (let round = 0; round < ROUNDS; round++) {
      removeCaches(chromiumProfile);
      chromium.push(await withChromium(`${stack.apiOrigin}/signin`, chromiumProfile, (page) => homePaint(page, stack.apiOrigin)));
      removeCaches(hostUser.home);
      host.push(await withHost(hostUser.env, (page) => homePaint(page, ASSET_ORIGIN)));
    }
    return { host, chromium };
  } finally {
    rmSync(hostUser.home, { recursive: true, force: true });
    rmSync(chromiumProfile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}

const files = initialFiles();
const sum = (pick, kind) => files.filter((f) => f.ref.endsWith(kind)).reduce((n, f) => n + f[pick], 0);
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const jsGzip = sum('gzip', '.js');
const cssGzip = sum('gzip', '.css');
const loadAtStart = loadavg()[0];
const distEntry = files.find((f) => f.ref.startsWith('/assets/index-') && f.ref.endsWith('.js'))?.ref;
let embeddedEntry = null;
if (!existsSync(binary)) throw new Error(`${binary} is missing: run make build first`);

const site = await serveWebApp();
const signIn = { host: [], chromium: [] };
for (let round = 0; round < ROUNDS; round++) {
  signIn.chromium.push(await chromiumSignInPaint(`${site.origin}/signin`));
  signIn.host.push(await hostSignInPaint());
}
await site.close();

let home = null;
let homeMissing = '';
try {
  const stack = await startDevStack();
  try {
    home = await measureHome(stack);
  } finally {
    await stack.stop();
  }
} catch (error) {
  homeMissing = `not measured: ${error.message.split('\n')[0]}`;
}
const loadAtEnd = loadavg()[0];

const ms = (x) => `${x.toFixed(0)} ms`;
const paintRows = (what, figures) => {
  const hostMs = median(figures.host);
  const chromiumMs = median(figures.chromium);
  const ratio = hostMs / chromiumMs;
  return [
    [`${what} first contentful paint, moxlin-desktop (median of ${figures.host.length})`, ms(hostMs), `rounds ${figures.host.map(ms).join(', ')}`],
    [`${what} first contentful paint, Chromium (median of ${figures.chromium.length})`, ms(chromiumMs), `rounds ${figures.chromium.map(ms).join(', ')}`],
    [`${what} first contentful paint, moxlin-desktop / Chromium`, `${ratio.toFixed(2)} x`, `goal <= ${GOAL_RATIO.toFixed(1)} x Chromium (${ratio <= GOAL_RATIO ? 'met' : 'not met'})`],
  ];
};
const rows = [
  ['initial JavaScript, gzipped', kb(jsGzip), `raw ${kb(sum('raw', '.js'))}`],
  ['initial CSS, gzipped', kb(cssGzip), `raw ${kb(sum('raw', '.css'))}`],
  ['initial JavaScript + CSS, gzipped', kb(jsGzip + cssGzip), `goal <= ${GOAL_KB} KB (${jsGzip + cssGzip <= GOAL_KB * 1024 ? 'met' : 'not met'})`],
  ...paintRows('sign-in', signIn),
  ...(home ? paintRows('workspace home (signed in)', home) : [['workspace home (signed in) first contentful paint', homeMissing, '']]),
];
const table = ['| benchmark | value | note |', '|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
const notes = [
  `initial files: ${files.map((f) => `${f.ref} (${kb(f.gzip)})`).join(', ')}`,
  `load average (1 min): ${loadAtStart.toFixed(1)} at the start, ${loadAtEnd.toFixed(1)} at the end`,
  ...(embeddedEntry === distEntry ? [] : [`warning: moxlin-desktop embeds another web build (${embeddedEntry}) than web/dist-desktop (${distEntry}); rebuild it (make build) for a like-for-like comparison`]),
].join('\n');
console.log(`${table}\n\n${notes}`);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'web-load.md'), `${new Date().toISOString()}\n\n${table}\n\n${notes}\n`);
process.exit(0);
