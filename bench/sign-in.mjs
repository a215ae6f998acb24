// The desktop sign-in's last leg: from the browser page's POST of the return form to the client's
// loopback listener until the client's session is signed in (its account menu is drawn), with the
// real client against the dev stack. Each round starts a fresh client (its own home, so signed
// out), presses "Continue with Google", and posts the form the service's /auth/desktop answer
// makes for a seeded user, as the /signin/desktop page does. The time covers the host's checks
// and reply, the web application's email-link sign-in with the Auth emulator and its load of the
// me record. Prints a table; nothing here fails on a figure.
// Run: scripts/with-display node bench/sign-in.mjs
import { request } from 'node:http';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { startHost, waitFor } from '../e2e/lib/host.mjs';
import { handedSignIn } from '../e2e/lib/sign-in-hand-off.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 5);
const API_KEY = 'demo-moxlin-api-key';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor((s.length - 1) / 2)];
};

async function jsonOrThrow(what, answer) {
  const body = await answer.json().catch(() => null);
  if (!answer.ok) throw new Error(`${what} answered ${answer.status}: ${JSON.stringify(body)}`);
  return body;
}

// What /signin/desktop posts for a signed-in browser: the service's hand-off answer.
async function returnFormFor(stack, { email, password }) {
  const signedIn = await jsonOrThrow('the emulator password sign-in', await fetch(
    `http://${stack.emulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=${API_KEY}`,
    { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ email, password, returnSecureToken: true }) },
  ));
  return jsonOrThrow('/auth/desktop', await fetch(`${stack.apiOrigin}/api/v1/auth/desktop`, {
    method: 'POST',
    headers: { authorization: `Bearer ${signedIn.idToken}`, 'content-type': 'application/json' },
    body: '{}',
  }));
}

// The browser's form POST: its Origin is the web app's, its Host the listener's address.
function postForm(callback, fields, origin) {
  const body = new URLSearchParams(fields).toString();
  return new Promise((resolve, reject) => {
    const req = request(callback, { method: 'POST', headers: { origin, 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(body) } }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });
}

async function oneRound(stack, user) {
  const host = await startHost();
  try {
    const main = await host.mainPage();
    await main.waitForSelector('[data-page="signin"]');
    // The page notes when the account menu first appears, on the same clock as this process.
    await main.evaluate(() => {
      const seen = () => document.querySelector('.account-menu-trigger');
      new MutationObserver((_, observer) => {
        if (seen()) {
          window.__signedInAt = Date.now();
          observer.disconnect();
        }
      }).observe(document.body, { childList: true, subtree: true });
    });
    const [google] = await main.$x("//button[starts-with(normalize-space(.), 'Continue with Google')]");
    await google.click();
    const address = new URL((await handedSignIn(host, 0)).address);
    const form = { ...(await returnFormFor(stack, user)), state: address.searchParams.get('state') };

    const postedAt = Date.now();
    const status = await postForm(address.searchParams.get('callback'), form, stack.apiOrigin);
    if (status !== 200) throw new Error(`the client's listener answered ${status}`);
    const signedInAt = await waitFor('the signed-in account menu', () => main.evaluate(() => window.__signedInAt ?? null), { timeout: 30000, interval: 10 });
    return signedInAt - postedAt;
  } finally {
    await host.stop();
  }
}

const stack = await startDevStack();
const times = [];
try {
  const user = stack.users[0];
  for (let round = 0; round < ROUNDS; round++) times.push(await oneRound(stack, user));
} finally {
  await stack.stop();
}

const rows = [[`callback POST to signed-in in moxlin-desktop (median of ${times.length})`, `${median(times)} ms`, `rounds: ${times.join(', ')} ms`]];
const table = ['| benchmark | value | note |', '|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
console.log(table);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'sign-in.md'), `${new Date().toISOString()}\n\n${table}\n`);
process.exit(0);
