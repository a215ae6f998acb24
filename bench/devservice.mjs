// The dev stack under the client: request latency of the devservice for `GET /me` and
// `GET /projects` with the seeded data (median and p99), the memory of the stack's processes
// (devservice and Auth emulator), and the web client's time from a password sign-in to a shown
// signed-in session in Debian's Chromium. Prints a table; nothing here fails on a figure.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { treeMemory } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// The browser driver is installed with the end-to-end tests.
const { chromium } = createRequire(join(here, '..', 'e2e', 'package.json'))('playwright-core');
const REQUESTS = Number(process.env.BENCH_REQUESTS ?? 500);
const SIGN_INS = Number(process.env.BENCH_ROUNDS ?? 5);

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (value) => `${value.toFixed(2)} ms`;

function listeningPid(port) {
  const out = execFileSync('ss', ['-ltnpH', `sport = :${port}`], { encoding: 'utf8' });
  const match = out.match(/pid=(\d+)/);
  if (!match) throw new Error(`Nothing listens on port ${port}.`);
  return Number(match[1]);
}

async function idToken(emulatorHost, { email, password }) {
  const response = await fetch(`http://${emulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password, returnSecureToken: true }),
  });
  if (!response.ok) throw new Error(`The emulator refused the sign-in (${response.status}).`);
  return (await response.json()).idToken;
}

async function latency(origin, path, token) {
  const call = async () => {
    const response = await fetch(`${origin}/api/v1${path}`, { headers: { authorization: `Bearer ${token}` } });
    if (!response.ok) throw new Error(`GET ${path} answered ${response.status}.`);
    await response.arrayBuffer();
  };
  for (let i = 0; i < 20; i++) await call();
  const times = [];
  for (let i = 0; i < REQUESTS; i++) {
    const start = performance.now();
    await call();
    times.push(performance.now() - start);
  }
  return { median: quantile(times, 0.5), p99: quantile(times, 0.99) };
}

// From the moment the page asks the identity client to sign in to the account menu showing the
// signed-in account (the session loaded /me), measured inside the page.
async function signInToSignedIn(origin, user) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const times = [];
    for (let i = 0; i < SIGN_INS; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${origin}/signin`);
      await page.waitForFunction(() => Boolean(window.__MOXLIN_TEST__));
      await page.evaluate(() => {
        window.__signInStart = performance.now();
      });
      await page.evaluate(([email, password]) => window.__MOXLIN_TEST__.signInWithPassword(email, password), [user.email, user.password]);
      await page.locator('.account-menu-trigger .account-name').waitFor();
      times.push(await page.evaluate(() => performance.now() - window.__signInStart));
      await context.close();
    }
    return quantile(times, 0.5);
  } finally {
    await browser.close();
  }
}

const stack = await startDevStack();
const rows = [];
try {
  const user = stack.users[0];
  const token = await idToken(stack.emulatorHost, user);
  const me = await latency(stack.apiOrigin, '/me', token);
  const projects = await latency(stack.apiOrigin, '/projects', token);
  rows.push([`GET /me, median of ${REQUESTS}`, ms(me.median)], [`GET /me, p99 of ${REQUESTS}`, ms(me.p99)]);
  rows.push([`GET /projects, median of ${REQUESTS}`, ms(projects.median)], [`GET /projects, p99 of ${REQUESTS}`, ms(projects.p99)]);

  const service = treeMemory(listeningPid(5180));
  const emulator = treeMemory(listeningPid(Number(stack.emulatorHost.split(':')[1])));
  rows.push(['devservice resident memory (RSS)', `${service.rssMiB.toFixed(0)} MiB`]);
  rows.push(['Auth emulator resident memory (RSS)', `${emulator.rssMiB.toFixed(0)} MiB`]);

  rows.push([`password sign-in to signed-in session in Chromium, median of ${SIGN_INS}`, ms(await signInToSignedIn(stack.apiOrigin, user))]);
} finally {
  await stack.stop();
}

const table = ['| benchmark | value |', '|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
console.log(table);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'devservice.md'), `${new Date().toISOString()}\n\n${table}\n`);
