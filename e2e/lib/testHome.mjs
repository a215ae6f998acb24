// End-to-end tests never write into the developer's own dev data. Importing this module (every
// helper that starts a process does, before anything else) gives this test process, and so every
// process it starts, a home of its own in a temporary folder, removed when the process exits:
// HOME and the XDG folders (Chromium's profile and crash folders, the identity emulator's
// settings, the host's profile, logs and data, the `.desktop` file and mimeapps.list it writes at
// every start), the devservice's data folder and the dev stack's logs. The dev certificates are
// read from the developer's folder once and copied in (the host's dev build trusts that CA). A
// running Auth emulator of the developer's is never reused: its accounts and mails would change.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { homedir, tmpdir } from 'node:os';
import { join } from 'node:path';

const OWNER = 'MOXLIN_E2E_HOME';
const CERTIFICATE_FILES = ['ca.pem', 'server.pem', 'server-key.pem'];

function copyDevCertificates(from, to) {
  mkdirSync(to, { recursive: true, mode: 0o700 });
  for (const name of CERTIFICATE_FILES) {
    if (existsSync(join(from, name))) copyFileSync(join(from, name), join(to, name));
  }
}

function isolate() {
  // A process started by an isolated one (a helper's child) keeps its parent's folder.
  const inherited = process.env[OWNER];
  if (inherited && existsSync(inherited)) return inherited;

  const developerCertificates = process.env.MOXLIN_DEV_CERT_DIR || join(homedir(), '.local', 'share', 'moxlin-dev');
  const root = mkdtempSync(join(tmpdir(), 'moxlin-e2e-home-'));
  const home = join(root, 'home');
  const folders = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_STATE_HOME: join(home, '.local', 'state'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
    MOXLIN_DATA_DIR: join(root, 'devservice'),
    MOXLIN_DEV_STACK_LOGS: join(root, 'dev-stack-logs'),
    MOXLIN_DEV_CERT_DIR: join(root, 'dev-certificates'),
  };
  for (const folder of Object.values(folders)) mkdirSync(folder, { recursive: true, mode: 0o700 });
  copyDevCertificates(developerCertificates, folders.MOXLIN_DEV_CERT_DIR);
  Object.assign(process.env, folders, { [OWNER]: root });
  delete process.env.MOXLIN_AUTH_EMULATOR_HOST;
  process.on('exit', () => {
    // Chromium may still be finishing a write for a moment after it closed.
    rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });
  return root;
}

/** The temporary folder that stands in for the developer's home and data in this run. */
export const testHomeRoot = isolate();
