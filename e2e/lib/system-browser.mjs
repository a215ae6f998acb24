// The "system browser" of the sign-in tests: Debian's Chromium, driven by the test through
// playwright-core, each one on a profile of its own (so two of them are two separate browsers).
//
// This machine has no route to Google. The identity provider's web client loads Google's script
// loader (https://apis.google.com/js/api.js) to talk to the Auth emulator's helper iframe when it
// reads the result of a provider sign-in, and the emulator's iframe loads it too. Every browser
// made here answers that one address with a small stand-in of the loader's iframe messaging
// (standins/google-iframes-loader.js); everything else is the real emulator and the real pages.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const loaderStandIn = readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'standins', 'google-iframes-loader.js'), 'utf8');
const GOOGLE_LOADER = /^https:\/\/apis\.google\.com\/js\/api\.js(\?|$)/;

export async function launchSystemBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'moxlin-system-browser-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  await context.route(GOOGLE_LOADER, (route) => route.fulfill({ contentType: 'text/javascript; charset=utf-8', body: loaderStandIn }));
  const errors = [];
  context.on('page', (page) => page.on('pageerror', (error) => errors.push(`${page.url()}: ${error.message}`)));
  return {
    context,
    /** Uncaught errors of this browser's pages. */
    errors,
    async close() {
      await context.close().catch(() => undefined);
      rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    },
  };
}

/**
 * Signs in on the Auth emulator's own provider page, which stands in for the provider's (Google's)
 * sign-in page here: adds a new account with this email and name and signs in with it.
 */
export async function signInOnEmulatorProviderPage(page, { email, name }) {
  await page.waitForURL((url) => url.host === '127.0.0.1:9099' && url.pathname === '/emulator/auth/handler', { timeout: 20_000 });
  await page.locator('#add-account-button button').click();
  await page.locator('#email-input').fill(email);
  await page.locator('#display-name-input').fill(name);
  await page.locator('#sign-in').click();
}

/**
 * The email sign-in links the Auth emulator "sent" to `email`, newest last. The emulator keeps
 * the mails it would send in a list of out-of-band codes instead of sending them.
 */
export async function emailedSignInLinks(emulatorHost, projectId, email) {
  const answer = await fetch(`http://${emulatorHost}/emulator/v1/projects/${projectId}/oobCodes`);
  if (!answer.ok) throw new Error(`The Auth emulator's list of sent mails answered ${answer.status}.`);
  const { oobCodes } = await answer.json();
  return oobCodes.filter((c) => c.email === email && c.requestType === 'EMAIL_SIGNIN').map((c) => c.oobLink);
}
