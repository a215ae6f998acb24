// Background chat sync of a large account: 200 conversations of 500 messages each are written
// into the dev stack's temporary SQLite copy (with the devservice's own schema, after its seed),
// a seeded user signs in, and the bench waits until the sync status registry reports the
// `messages` domain synced (not busy, nothing pending, not failed, lastSynced set). Only the
// messages domain is measured: the tasks domain does not report yet, so the status bar's
// "Chats and tasks synced" cannot appear. Also read: the page's JavaScript heap and the resident
// memory of the whole process tree, and how many messages the local store holds afterwards.
// Browser mode runs in Debian's Chromium (headless); the desktop client runs too when its binary
// exists (MOXLIN_DESKTOP_BINARY or build/bin/moxlin-desktop). Prints a table; nothing here fails
// on a figure.
// Run: scripts/with-display node bench/sync.mjs
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { binary, freePort, startHost, waitFor } from '../e2e/lib/host.mjs';
import { treeMemory } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, '..', 'e2e', 'package.json'))('playwright-core');
const Database = createRequire(join(here, '..', 'devservice', 'package.json'))('better-sqlite3');

const CONVERSATIONS = Number(process.env.BENCH_CONVERSATIONS ?? 200);
const MESSAGES = Number(process.env.BENCH_MESSAGES ?? 500);
const GOAL_MS = 60_000;
const LIMIT_MS = Number(process.env.BENCH_SYNC_LIMIT_MS ?? 900_000);
const WORKSPACE = 'a1b2c3d4'; // the seeded workspace where the signing-in user has the main area

/** Writes the conversations straight into the stack's SQLite file, as the seed writes its own. */
function seedLargeAccount(dataDir, user, other) {
  const db = new Database(join(dataDir, 'devservice.sqlite'));
  db.pragma('busy_timeout = 5000');
  try {
    const project = db.prepare('SELECT id FROM projects WHERE short_id = ?').get(WORKSPACE);
    if (!project) throw new Error(`The seed has no workspace ${WORKSPACE}.`);
    const access = db.prepare('SELECT main_access FROM project_members WHERE project_id = ? AND user_id = ?').get(project.id, user.id);
    if (!access?.main_access) throw new Error(`${user.email} has no main-area access to ${WORKSPACE}.`);
    const addConversation = db.prepare(
      `INSERT INTO conversations (id, project_id, space_id, kind, name, last_seq, last_revision, created_at)
       VALUES (?, ?, NULL, 'group', ?, ?, ?, ?)`,
    );
    const addMember = db.prepare('INSERT INTO conversation_members (conversation_id, user_id, last_read_seq, delivered_seq) VALUES (?, ?, ?, ?)');
    const addMessage = db.prepare(
      'INSERT INTO messages (id, conversation_id, seq, revision, sender_id, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    );
    const start = Date.now() - 30 * 86_400_000;
    db.transaction(() => {
      for (let c = 0; c < CONVERSATIONS; c++) {
        const cid = crypto.randomUUID();
        addConversation.run(cid, project.id, `Bench chat ${c + 1}`, MESSAGES, MESSAGES, new Date(start).toISOString());
        addMember.run(cid, user.id, MESSAGES, MESSAGES);
        addMember.run(cid, other.id, MESSAGES, MESSAGES);
        for (let seq = 1; seq <= MESSAGES; seq++) {
          const sender = seq % 3 === 0 ? user.id : other.id;
          const body = `Message ${seq} of chat ${c + 1}: notes on the launch plan, the open questions and who follows up.`;
          addMessage.run(crypto.randomUUID(), cid, seq, seq, sender, body, new Date(start + c * 1000 + seq * 60_000).toISOString());
        }
      }
    })();
  } finally {
    db.close();
  }
}

// Installed before the app's code: notes every entry the sync status registry stores for the
// `messages` domain (the registry keeps its entries in a Map keyed by domain and is private to
// the app's modules), and when the domain first reports synced.
const registryProbe = () => {
  const set = Map.prototype.set;
  const probe = { first: null, synced: null, failures: 0, updates: 0 };
  window.__syncProbe = probe;
  Map.prototype.set = function setAndNote(key, value) {
    if (key === 'messages' && value && typeof value === 'object' && 'lastSynced' in value && 'pending' in value) {
      const t = performance.now();
      probe.updates += 1;
      probe.first ??= t;
      if (value.failed) probe.failures += 1;
      if (probe.synced === null && !value.busy && !value.failed && value.pending === 0 && value.lastSynced > 0) probe.synced = t;
    }
    return set.call(this, key, value);
  };
};

/** Messages of the account in the local store, read from the page (the worker owns the writes). */
const storedMessageCount = (account) => new Promise((resolve, reject) => {
  const open = indexedDB.open('moxlin.messageStore.v1');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const count = db.transaction('messages').objectStore('messages').index('account').count(account);
    count.onsuccess = () => { db.close(); resolve(count.result); };
    count.onerror = () => { db.close(); reject(count.error); };
  };
});

// Signs in through the dev build's test hook and waits for the registry. Works on a Playwright
// or a Puppeteer page (both have evaluate and waitForFunction with these shapes).
async function signInAndSync(page, user) {
  await page.evaluate(() => { window.__signInStart = performance.now(); });
  await page.evaluate(([email, password]) => window.__MOXLIN_TEST__.signInWithPassword(email, password), [user.email, user.password]);
  const deadline = Date.now() + LIMIT_MS;
  for (;;) {
    const probe = await page.evaluate(() => ({ ...window.__syncProbe, start: window.__signInStart }));
    if (probe.synced !== null) {
      const stored = await page.evaluate(storedMessageCount, user.id);
      // Heap after a settle, so the figure is what the page keeps, not what a sync step had in flight.
      await new Promise((r) => setTimeout(r, 2000));
      const heap = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? null);
      return { ms: probe.synced - probe.start, fromFirstRun: probe.synced - probe.first, failures: probe.failures, updates: probe.updates, stored, heapMiB: heap === null ? null : heap / 1048576 };
    }
    if (Date.now() > deadline) {
      return { ms: null, note: `not synced after ${LIMIT_MS / 1000} s (${probe.updates} registry updates, ${probe.failures} failed)` };
    }
    await new Promise((r) => setTimeout(r, 250));
  }
}

async function inChromium(stack, user) {
  const profile = mkdtempSync(join(tmpdir(), 'moxlin-bench-sync-'));
  const port = await freePort();
  const child = spawn('/usr/bin/chromium', [
    '--headless=new', `--user-data-dir=${profile}`, `--remote-debugging-port=${port}`, '--no-first-run',
    '--no-default-browser-check', '--disable-background-networking', '--disable-component-update', '--no-sandbox',
    '--disable-gpu', '--enable-precise-memory-info', 'about:blank',
  ], { stdio: 'ignore' });
  try {
    const browser = await waitFor('chromium debugging endpoint', () => chromium.connectOverCDP(`http://127.0.0.1:${port}`), { timeout: 30000 });
    const context = browser.contexts()[0];
    await context.addInitScript(registryProbe);
    const page = await context.newPage();
    await page.goto(`${stack.apiOrigin}/signin`);
    await page.waitForFunction(() => Boolean(window.__MOXLIN_TEST__));
    const result = await signInAndSync(page, user);
    result.treeMiB = treeMemory(child.pid).rssMiB;
    await browser.close();
    return result;
  } finally {
    child.kill('SIGTERM');
    await new Promise((r) => setTimeout(r, 500));
    rmSync(profile, { recursive: true, force: true });
  }
}

async function inDesktop(user) {
  const host = await startHost();
  try {
    const page = await host.mainPage();
    await page.evaluateOnNewDocument(registryProbe);
    await page.reload({ waitUntil: 'load' });
    await waitFor('the test sign-in hook', () => page.evaluate(() => Boolean(window.__MOXLIN_TEST__)));
    const result = await signInAndSync(page, user);
    result.treeMiB = treeMemory(host.child.pid).rssMiB;
    return result;
  } finally {
    await host.stop();
  }
}

const stack = await startDevStack();
const results = [];
try {
  const user = stack.users.find((u) => u.key === 'ada');
  const other = stack.users.find((u) => u.key === 'ben');
  const seeding = performance.now();
  seedLargeAccount(stack.dataDir, user, other);
  console.log(`seeded ${CONVERSATIONS} x ${MESSAGES} messages in ${((performance.now() - seeding) / 1000).toFixed(1)} s`);
  results.push(['Chromium (browser mode)', await inChromium(stack, user)]);
  if (existsSync(binary)) results.push(['moxlin-desktop', await inDesktop(user)]);
  else results.push(['moxlin-desktop', { ms: null, note: `${binary} is missing: not measured` }]);
} finally {
  await stack.stop();
}

const seconds = (ms) => (ms === null || ms === undefined ? '' : `${(ms / 1000).toFixed(1)} s`);
const mib = (v) => (v === null || v === undefined ? '' : `${v.toFixed(0)} MiB`);
const rows = [];
for (const [where, r] of results) {
  if (r.ms === null) {
    rows.push([`${where}: sign-in to messages synced`, '', `<= 60 s; ${r.note}`]);
    continue;
  }
  rows.push([`${where}: sign-in to messages synced`, seconds(r.ms), `<= ${GOAL_MS / 1000} s (${r.ms <= GOAL_MS ? 'met' : 'missed'})`]);
  rows.push([`${where}: first scheduler report to messages synced`, seconds(r.fromFirstRun), `${r.updates} registry updates, ${r.failures} reported failed`]);
  rows.push([`${where}: messages in the local store afterwards`, String(r.stored), `${CONVERSATIONS * MESSAGES} seeded in the bench chats`]);
  rows.push([`${where}: page JavaScript heap (used) after sync`, mib(r.heapMiB), '']);
  rows.push([`${where}: resident memory, process tree (RSS)`, mib(r.treeMiB), '']);
}
const [one, five] = loadavg();
const table = ['| benchmark | value | note |', '|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
console.log(table);
console.log(`load average during the run: ${one.toFixed(2)} (1 min), ${five.toFixed(2)} (5 min)`);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'sync.md'), `${new Date().toISOString()}\n\n${CONVERSATIONS} conversations x ${MESSAGES} messages; load average ${one.toFixed(2)}\n\n${table}\n`);
process.exit(0);
