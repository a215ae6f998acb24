// The local message store in Debian's Chromium (headless) against real IndexedDB and the dev
// stack: opening a conversation of 100 messages from the store (the view's state holding them),
// background sync throughput (sync steps in the store's worker against GET …/sync and the history
// pages, seeded through the devservice's REST API), and the page's memory with 90 conversations
// in the memory cache. The store runs in a bench-only page (bench/pages) built from web/src.
// Prints a table; nothing here fails on a figure.
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { dirname, extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { randomUUID } from 'node:crypto';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { listProcesses } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '..', 'e2e', 'package.json'))('playwright-core');
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 12);
const SYNC_MESSAGES = Number(process.env.BENCH_SYNC_MESSAGES ?? 5000);
const SYNC_ROUNDS = Number(process.env.BENCH_SYNC_ROUNDS ?? 3);
const CACHED_CONVERSATIONS = 90;
const PER_CONVERSATION = 100;
const OPEN_GOAL_MS = 50;
const SYNC_GOAL = 2000;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(1)} ms`;
const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

// ---- the bench page --------------------------------------------------------------------------

function buildPage() {
  execFileSync(process.execPath, [join(here, '..', 'web', 'node_modules', 'vite', 'bin', 'vite.js'), 'build', '--config', join(here, 'pages', 'vite.config.mjs')], {
    stdio: 'inherit',
  });
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

async function servePage() {
  const root = join(here, 'build', 'chat-store');
  const server = createServer((req, res) => {
    const file = resolve(root, `.${new URL(req.url, 'http://localhost').pathname}`);
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.statusCode = 404;
      res.end();
      return;
    }
    res.setHeader('content-type', TYPES[extname(file)] ?? 'application/octet-stream');
    res.setHeader('cache-control', 'no-store');
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

// ---- the devservice: accounts, a conversation, messages ----------------------------------------

async function idToken(emulatorHost, { email, password }) {
  const response = await fetch(`http://${emulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password, returnSecureToken: true }),
  });
  if (!response.ok) throw new Error(`The emulator refused the sign-in of ${email} (${response.status}).`);
  return (await response.json()).idToken;
}

async function api(origin, token, method, path, body) {
  const response = await fetch(`${origin}/api/v1${path}`, {
    method,
    headers: { authorization: `Bearer ${token}`, ...(body ? { 'content-type': 'application/json' } : {}) },
    body: body ? JSON.stringify(body) : undefined,
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
  return JSON.parse(text);
}

/** A workspace both people belong to. */
async function sharedWorkspace(origin, tokens) {
  const [mine, theirs] = await Promise.all(tokens.map((t) => api(origin, t, 'GET', '/projects')));
  const ids = new Set(theirs.projects.map((p) => p.short_id));
  const project = mine.projects.find((p) => ids.has(p.short_id));
  if (!project) throw new Error('The first two seeded people share no workspace.');
  return project.short_id;
}

async function newGroup(origin, token, workspace, otherId, name) {
  const answer = await api(origin, token, 'POST', `/projects/${workspace}/conversations`, { kind: 'group', name, member_ids: [otherId] });
  return answer.conversation.id;
}

/** Sends `count` messages, the two people taking turns, four requests at a time. */
async function sendMessages(origin, tokens, cid, count) {
  let next = 0;
  const sender = async () => {
    while (next < count) {
      const i = next++;
      const body = `Message ${i + 1}: the plan for the release moves to thursday because the review found ${i % 7} more things to fix.`;
      await api(origin, tokens[i % 2], 'POST', `/conversations/${cid}/messages`, { id: randomUUID(), body });
    }
  };
  await Promise.all([sender(), sender(), sender(), sender()]);
}

// ---- Chromium -------------------------------------------------------------------------------

const BROWSER = { executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu', '--enable-precise-memory-info'] };

function launch() {
  return chromium.launch(BROWSER);
}

async function benchPage(context, origin, access, page = undefined) {
  page ??= await context.newPage();
  page.on('pageerror', (error) => console.error(`bench page: ${error.message}`));
  await page.goto(`${origin}/chat-store.html`);
  await page.waitForFunction(() => Boolean(window.chatStoreBench));
  await page.evaluate((a) => window.chatStoreBench.configure(a), access);
  return page;
}

const call = (page, name, ...args) => page.evaluate(([n, a]) => window.chatStoreBench[n](...a), [name, args]);

function rssKiB(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number((text.match(/^Rss:\s+(\d+) kB/m) ?? [0, 0])[1]);
  } catch {
    return 0;
  }
}

function launchProfile(dir) {
  return chromium.launchPersistentContext(dir, { ...BROWSER, headless: true });
}

/** The renderer processes of the Chromium started on `profile`: the descendants of its main process. */
function rendererPids(profile) {
  const all = listProcesses();
  const main = all.find((p) => p.cmdline.includes(`--user-data-dir=${profile}`) && !p.cmdline.includes('--type='));
  if (!main) throw new Error(`No Chromium process runs on the profile ${profile}.`);
  const tree = new Set([main.pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const p of all) if (!tree.has(p.pid) && tree.has(p.ppid)) (tree.add(p.pid), (grew = true));
  }
  // Headless Chromium keeps a renderer of its own for its internal pages; that one is not the page's.
  return all.filter((p) => tree.has(p.pid) && p.cmdline.includes('--type=renderer') && !p.cmdline.includes('--top-chrome-webui')).map((p) => p.pid);
}

/** The page's JS heap after a full collection, and the resident memory of its browser's renderer processes. */
async function pageMemory(profile, page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const performanceMemory = await page.evaluate(() => performance.memory.usedJSHeapSize);
  await cdp.detach();
  const renderers = rendererPids(profile);
  const each = renderers.map((pid) => rssKiB(pid) * 1024);
  return { heapUsed: heap.usedSize, performanceMemory, rss: each.reduce((a, b) => a + b, 0), renderers: renderers.length, each };
}

// ---- the measurements ---------------------------------------------------------------------------

buildPage();
const served = await servePage();
// The devservice answers cross-origin API calls only from origins it is told about.
process.env.MOXLIN_CORS_ORIGINS = served.origin;
const stack = await startDevStack();
const rows = [];
const notes = [];
try {
  const [ada, ben] = stack.users;
  const tokens = [await idToken(stack.emulatorHost, ada), await idToken(stack.emulatorHost, ben)];
  const access = { account: ada.id, name: ada.name, base: stack.apiOrigin, token: tokens[0] };
  const workspace = await sharedWorkspace(stack.apiOrigin, tokens);

  console.error(`Seeding ${ROUNDS} conversations of ${PER_CONVERSATION} messages and one of ${SYNC_MESSAGES} through the REST API…`);
  const small = [];
  for (let i = 0; i < ROUNDS; i++) {
    const cid = await newGroup(stack.apiOrigin, tokens[0], workspace, ben.id, `Bench chat ${i + 1}`);
    await sendMessages(stack.apiOrigin, tokens, cid, PER_CONVERSATION);
    small.push(cid);
  }
  const large = await newGroup(stack.apiOrigin, tokens[0], workspace, ben.id, 'Bench history');
  await sendMessages(stack.apiOrigin, tokens, large, SYNC_MESSAGES);

  const browser = await launch();
  try {
    const context = await browser.newContext();
    let page = await benchPage(context, served.origin, access);

    // Sync throughput: the whole history of the large conversation from nothing, SYNC_ROUNDS times.
    const runs = [];
    for (let i = 0; i < SYNC_ROUNDS; i++) {
      if (i > 0) await call(page, 'removeConversation', large);
      const run = await call(page, 'syncConversation', large);
      if (run.failure) throw new Error(`Sync of the large conversation stopped: ${run.failure}.`);
      runs.push(run);
    }
    const rates = runs.map((r) => (r.count / r.elapsedMs) * 1000);
    rows.push([
      `sync throughput, ${runs[0].count} messages in ${runs[0].steps} steps, median of ${SYNC_ROUNDS}`,
      `${median(rates).toFixed(0)} messages/s (rounds ${rates.map((r) => r.toFixed(0)).join(', ')}; ${ms(median(runs.map((r) => r.elapsedMs)))} each)`,
      `>= ${SYNC_GOAL} messages/s${median(rates) >= SYNC_GOAL ? '' : ' (missed)'}`,
    ]);

    // The small conversations reach the store the way the application fills it: by sync steps.
    for (const cid of small) {
      const run = await call(page, 'syncConversation', cid);
      if (run.failure || run.count !== PER_CONVERSATION) throw new Error(`Sync of ${cid} stored ${run.count} messages: ${run.failure ?? 'too few'}.`);
    }

    // Opening, first in a page that has just loaded (the store's worker and database start with it).
    const cold = [];
    for (const cid of small) {
      await page.close();
      page = await benchPage(context, served.origin, access);
      const opened = await call(page, 'openWithView', cid, PER_CONVERSATION);
      cold.push(opened.ms);
    }
    // A page that opened its stores when the session became known, as the application does: the
    // conversation opened after they opened, and at the same moment as they started opening.
    const storesOpened = [];
    const ahead = [];
    const together = [];
    for (const cid of small) {
      await page.close();
      page = await benchPage(context, served.origin, access);
      const opened = await call(page, 'openBothStores');
      if (!opened.messages || !opened.outbox) throw new Error(`The stores did not open: ${JSON.stringify(opened)}.`);
      storesOpened.push(opened.ms);
      ahead.push((await call(page, 'openWithView', cid, PER_CONVERSATION)).ms);
      await page.close();
      page = await benchPage(context, served.origin, access);
      together.push((await call(page, 'openWithViewWhileStoresOpen', cid, PER_CONVERSATION)).ms);
    }
    // Then with the worker running: each conversation once from the database, then again from memory.
    await page.close();
    page = await benchPage(context, served.origin, access);
    await call(page, 'readConversation', large);
    const warm = [];
    const hits = [];
    const reads = [];
    for (const cid of small) warm.push((await call(page, 'openWithView', cid, PER_CONVERSATION)).ms);
    for (const cid of small) hits.push((await call(page, 'openWithView', cid, PER_CONVERSATION)).ms);
    await page.close();
    page = await benchPage(context, served.origin, access);
    await call(page, 'readConversation', large);
    for (const cid of small) {
      const read = await call(page, 'readConversation', cid);
      if (read.count !== PER_CONVERSATION) throw new Error(`The store client read ${read.count} messages of ${cid}.`);
      reads.push(read.ms);
    }
    const openGoal = (value) => `<= ${OPEN_GOAL_MS} ms${value <= OPEN_GOAL_MS ? '' : ' (missed)'}`;
    const openRow = (what, values) => [`${what}, median of ${values.length}`, `${ms(median(values))} (max ${ms(Math.max(...values))})`, openGoal(median(values))];
    rows.push(openRow('open 100 messages in a view, page just loaded (worker and database start)', cold));
    rows.push([`open the stores as the session becomes known (both workers, their databases), median of ${storesOpened.length}`, `${ms(median(storesOpened))} (max ${ms(Math.max(...storesOpened))})`, '']);
    rows.push(openRow('open 100 messages in a view, page just loaded, stores opened before', ahead));
    rows.push(openRow('open 100 messages in a view, page just loaded, stores opening at the same moment', together));
    rows.push(openRow('open 100 messages in a view, worker running, from the database', warm));
    rows.push(openRow('open 100 messages in a view, from the memory cache', hits));
    rows.push(openRow('store client read of 100 messages, worker running, from the database', reads));

    // Memory: 90 conversations of 100 messages written, then a fresh page reads them all into its cache.
    const template = await call(page, 'newestStored', small[0]);
    if (!template) throw new Error('The store holds no message to copy for the memory measurement.');
    const cached = Array.from({ length: CACHED_CONVERSATIONS }, () => randomUUID());
    await context.close();

    // A browser of its own with a profile on disk: one run writes the conversations into its
    // database, a second run of the same profile opens one page that reads them, so the renderer
    // processes measured are that page's alone.
    const profile = mkdtempSync(join(tmpdir(), 'moxlin-bench-chat-store-'));
    try {
      const authors = [ada, ben].map((p) => ({ id: p.id, name: p.name }));
      const writing = await launchProfile(profile);
      try {
        const writer = await benchPage(writing, served.origin, access, writing.pages()[0]);
        const saved = await call(writer, 'writeConversations', template, cached, PER_CONVERSATION, authors);
        if (saved !== CACHED_CONVERSATIONS) throw new Error(`Only ${saved} of ${CACHED_CONVERSATIONS} conversations were saved.`);
      } finally {
        await writing.close();
      }
      const reading = await launchProfile(profile);
      try {
        const reader = await benchPage(reading, served.origin, access, reading.pages()[0]);
        // The worker is started by a first read, so the baseline includes it and the open database.
        await call(reader, 'readConversation', randomUUID());
        const before = await pageMemory(profile, reader);
        const held = await call(reader, 'readAll', cached);
        if (held !== CACHED_CONVERSATIONS * PER_CONVERSATION) throw new Error(`The memory cache took ${held} messages, not ${CACHED_CONVERSATIONS * PER_CONVERSATION}.`);
        const after = await pageMemory(profile, reader);
        rows.push(['page JS heap after GC, store worker started, cache empty', mib(before.heapUsed), '']);
        rows.push([`page JS heap after GC, ${CACHED_CONVERSATIONS} cached conversations of ${PER_CONVERSATION}`, `${mib(after.heapUsed)} (+${mib(after.heapUsed - before.heapUsed)})`, '']);
        rows.push(['renderer process RSS, cache empty', mib(before.rss), '']);
        rows.push([`renderer process RSS, ${CACHED_CONVERSATIONS} cached conversations`, `${mib(after.rss)} (+${mib(after.rss - before.rss)})`, '']);
        if (before.renderers !== 1 || after.renderers !== 1) {
          notes.push(`Renderer RSS is the sum over the browser's ${after.renderers} renderer processes, process by process: ${before.each.map(mib).join(' + ')} with the cache empty, ${after.each.map(mib).join(' + ')} with ${CACHED_CONVERSATIONS} conversations.`);
        }
        notes.push(`The page's performance.memory.usedJSHeapSize, read right after each collection: ${mib(before.performanceMemory)} with the cache empty, ${mib(after.performanceMemory)} with ${CACHED_CONVERSATIONS} conversations.`);
      } finally {
        await reading.close();
      }
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  } finally {
    await browser.close();
  }
} finally {
  await stack.stop();
  await served.close();
}

const load = loadavg().map((l) => l.toFixed(2)).join(', ');
const table = ['| benchmark | value | goal |', '|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
const text = `${table}\n\n${notes.map((n) => `- ${n}`).join('\n')}${notes.length ? '\n' : ''}- load average (1, 5, 15 min) at the end: ${load}\n`;
console.log(text);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'chat-store.md'), `${new Date().toISOString()}\n\n${text}`);
