// Benchmarks of the desktop client, each beside a baseline measured in the same run on the same
// machine: start to load-finished and resident memory against Debian's Chromium in app mode
// loading the same build from a loopback static server; IPC round trips and 8 MiB raw bodies.
// Goals are printed beside the figures; nothing here fails on a figure.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, freePort, waitFor, sleep, puppeteer } from '../e2e/lib/host.mjs';
import { treeMemory } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, '../web/dist-desktop');
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)]; };

// Milliseconds from spawning the process to the page's load event, read the same way for both.
async function loadEventAfterSpawn(page, spawnedAt) {
  await page.waitForFunction(() => performance.timing.loadEventEnd > 0, { timeout: 30000 });
  const loadEnd = await page.evaluate(() => performance.timing.loadEventEnd);
  return loadEnd - spawnedAt;
}

async function measureHost() {
  const spawnedAt = Date.now();
  const host = await startHost();
  try {
    const page = await host.mainPage();
    const startMs = await loadEventAfterSpawn(page, spawnedAt);
    await sleep(2000); // let the webview settle before reading memory
    const memory = treeMemory(host.child.pid);
    return { startMs, memory, host, page };
  } catch (error) {
    await host.stop();
    throw error;
  }
}

function staticServer() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.svg': 'image/svg+xml', '.png': 'image/png', '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json' };
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let file = join(dist, path);
    if (!file.startsWith(dist) || !existsSync(file) || path.endsWith('/')) file = join(dist, 'index.html');
    res.setHeader('content-type', types[extname(file)] ?? 'application/octet-stream');
    res.end(readFileSync(file));
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

async function measureChromium(url) {
  const profile = mkdtempSync(join(tmpdir(), 'moxlin-bench-chromium-'));
  const port = await freePort();
  const spawnedAt = Date.now();
  const child = spawn('/usr/bin/chromium', [
    `--app=${url}`, `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--window-size=1280,840',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-quic', '--no-sandbox',
  ], { stdio: 'ignore' });
  try {
    const browser = await waitFor('chromium debugging endpoint', () => puppeteer.connect({ browserURL: `http://127.0.0.1:${port}`, defaultViewport: null }));
    const page = await waitFor('the app page', async () => (await browser.pages()).find((p) => p.url().startsWith(url.split('/signin')[0])));
    const startMs = await loadEventAfterSpawn(page, spawnedAt);
    await sleep(2000);
    const memory = treeMemory(child.pid);
    browser.disconnect();
    return { startMs, memory };
  } finally {
    child.kill('SIGTERM');
    await sleep(500);
    rmSync(profile, { recursive: true, force: true });
  }
}

async function measureIpc(page) {
  // The driver switches on the debugger's network tracking, which copies every WebSocket frame
  // to the debugging connection; users run without it, so the figures are taken without it too.
  await (typeof page._client === 'function' ? page._client() : page._client).send('Network.disable');
  return page.evaluate(async () => {
    const ipc = window.__MOXLIN_IPC__;
    for (let i = 0; i < 50; i++) await ipc.invoke('test_noop', {});
    const trips = [];
    for (let i = 0; i < 1000; i++) {
      const t = performance.now();
      await ipc.invoke('test_noop', {});
      trips.push(performance.now() - t);
    }
    const size = 8 * 1024 * 1024;
    const body = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) body[i] = i & 255;
    const up = [];
    const down = [];
    for (let i = 0; i < 7; i++) {
      let t = performance.now();
      const answer = await ipc.invoke('test_raw_sink', body, { headers: {} });
      up.push(performance.now() - t);
      if (answer.length !== size) throw new Error('page to host lost bytes');
      t = performance.now();
      const bytes = await ipc.invoke('test_bytes', { size });
      down.push(performance.now() - t);
      if (bytes.byteLength !== size) throw new Error('host to page lost bytes');
    }
    return { trips, up, down };
  });
}

// Milliseconds from spawning a second process of the same user to its exit, after it handed its
// arguments to the running client.
async function measureSecondStart(host, runs = 10) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    const { code, output } = await host.runSecond([]);
    if (code !== 0) throw new Error(`second start ended with ${code}: ${output}`);
    times.push(performance.now() - t);
  }
  return times;
}

const rows = [];
const add = (name, value, baseline, goal) => rows.push({ name, value, baseline, goal });
const fmt = (v, unit) => (v === undefined ? '' : `${v.toFixed(unit === 'MiB' ? 0 : 2)} ${unit}`);

const server = await staticServer();
const baseUrl = `http://127.0.0.1:${server.address().port}/signin`;
const hostRuns = [];
const chromiumRuns = [];
let ipc;
let handover;
for (let round = 0; round < ROUNDS; round++) {
  const h = await measureHost();
  hostRuns.push({ startMs: h.startMs, memory: h.memory });
  if (round === 0) {
    ipc = await measureIpc(h.page);
    handover = await measureSecondStart(h.host);
  }
  await h.host.stop();
  chromiumRuns.push(await measureChromium(baseUrl));
}
server.close();

const hostStart = median(hostRuns.map((r) => r.startMs));
const chromiumStart = median(chromiumRuns.map((r) => r.startMs));
const hostRss = median(hostRuns.map((r) => r.memory.rssMiB));
const chromiumRss = median(chromiumRuns.map((r) => r.memory.rssMiB));
const hostPss = median(hostRuns.map((r) => r.memory.pssMiB));
const chromiumPss = median(chromiumRuns.map((r) => r.memory.pssMiB));
add('start to load-finished (median of ' + ROUNDS + ')', fmt(hostStart, 'ms'), fmt(chromiumStart, 'ms'), `<= 0.8 x baseline (now ${(hostStart / chromiumStart).toFixed(2)} x)`);
add('resident memory, process tree (RSS)', fmt(hostRss, 'MiB'), fmt(chromiumRss, 'MiB'), `<= 1.0 x baseline (now ${(hostRss / chromiumRss).toFixed(2)} x)`);
add('proportional memory, process tree (PSS)', fmt(hostPss, 'MiB'), fmt(chromiumPss, 'MiB'), `(now ${(hostPss / chromiumPss).toFixed(2)} x)`);
add('IPC round trip, no-op, median of 1000', fmt(median(ipc.trips), 'ms'), '', '<= 0.3 ms');
add('IPC round trip, no-op, p99 of 1000', fmt(percentile(ipc.trips, 99), 'ms'), '', '');
add('8 MiB raw body page to host, median of 7', fmt(median(ipc.up), 'ms'), '', '<= 30 ms');
add('8 MiB raw result host to page, median of 7', fmt(median(ipc.down), 'ms'), '', '<= 30 ms');
add('second start hands over and exits, median of 10', fmt(median(handover), 'ms'), '', '<= 150 ms');

const table = ['| benchmark | moxlin-desktop | Chromium --app | goal |', '|---|---|---|---|',
  ...rows.map((r) => `| ${r.name} | ${r.value} | ${r.baseline} | ${r.goal} |`)].join('\n');
console.log(table);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'latest.md'), `${new Date().toISOString()}\n\n${table}\n`);
process.exit(0);
