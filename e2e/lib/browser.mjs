// Debian's Chromium driven by playwright-core, each run with a private profile (its own
// storage, IndexedDB and identity client state), as a separate browser of a separate person.
import './testHome.mjs'; // first: everything this module starts gets the test's own home
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

/** `{ context, close() }`; close() ends the browser and removes its profile. `args` adds switches. */
export async function launchBrowserProfile(prefix = 'moxlin-browser-', args = []) {
  const profile = mkdtempSync(join(tmpdir(), prefix));
  const context = await chromium.launchPersistentContext(profile, { executablePath: '/usr/bin/chromium', headless: true, args: [...CHROMIUM_ARGS, ...args] });
  return {
    context,
    async close() {
      await context.close().catch(() => undefined);
      // Chromium may still be writing its profile for a moment after it closed.
      rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    },
  };
}

/** A first sign-in of a seeded user asks the product news question; answer it (left off). */
export async function answerWelcome(page) {
  const welcome = page.getByRole('dialog', { name: 'Welcome to Moxlin' });
  if (await welcome.count()) {
    await welcome.getByRole('button', { name: 'Continue' }).click();
    await welcome.waitFor({ state: 'detached' });
  }
}
