// A test run writes nothing into the developer's own home: a representative step (the dev stack,
// the desktop client signed in, a browser member) runs with a fresh folder set up as a
// developer's home, with their dev data, certificates, logs, browser and desktop settings and the
// settings that name them, and the folder's whole tree is the same afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { homedir, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const step = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'representative-step.mjs');

/** A developer's home as the dev stack and the client leave it, with their own data in it. */
function makeDeveloperHome() {
  const home = mkdtempSync(join(tmpdir(), 'moxlin-developer-'));
  const files = {
    '.local/share/moxlin-dev/devservice/devservice.sqlite': "the developer's own database",
    '.local/state/moxlin-dev/auth-emulator.log': "the developer's dev-stack log",
    '.config/mimeapps.list': '[Default Applications]\nx-scheme-handler/https=firefox.desktop\n',
    '.config/configstore/firebase-tools.json': '{}\n',
    '.local/share/applications/firefox.desktop': '[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox %u\n',
  };
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(home, path)), { recursive: true });
    writeFileSync(join(home, path), text);
  }
  for (const folder of ['.config/chromium', '.cache', '.local/state/app.moxlin.desktop', '.local/share/app.moxlin.desktop']) {
    mkdirSync(join(home, folder), { recursive: true });
  }
  // The real dev certificates, where the developer keeps them, so the step reads them from here.
  const certificates = join(homedir(), '.local', 'share', 'moxlin-dev');
  for (const name of ['ca.pem', 'server.pem', 'server-key.pem']) {
    if (existsSync(join(certificates, name))) copyFileSync(join(certificates, name), join(home, '.local/share/moxlin-dev', name));
  }
  return home;
}

/** Every entry below `root`: type, mode, size, modification time, and a file's content hash. */
function tree(root) {
  const entries = [];
  const walk = (path, relative) => {
    const stat = lstatSync(path);
    const kind = stat.isDirectory() ? 'dir' : stat.isFile() ? 'file' : stat.isSymbolicLink() ? 'link' : 'other';
    const content = kind === 'file' ? createHash('sha256').update(readFileSync(path)).digest('hex').slice(0, 16) : '';
    entries.push(`${relative || '.'} ${kind} ${stat.mode.toString(8)} ${stat.size} ${stat.mtimeMs} ${content}`);
    if (kind === 'dir') for (const name of readdirSync(path).sort()) walk(join(path, name), join(relative, name));
  };
  walk(root, '');
  return entries;
}

function runStep(env) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [step], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (c) => (out += c));
    child.stderr.on('data', (c) => (err += c));
    child.on('error', reject);
    child.on('exit', (code, signal) => resolve({ code, signal, out, err }));
  });
}

test("a representative end-to-end step leaves the developer's home exactly as it was", { timeout: 600_000 }, async () => {
  const home = makeDeveloperHome();
  try {
    const env = {
      ...process.env,
      HOME: home,
      // Settings a developer may have exported, naming their own folders.
      MOXLIN_DATA_DIR: join(home, '.local/share/moxlin-dev/devservice'),
      MOXLIN_DEV_CERT_DIR: join(home, '.local/share/moxlin-dev'),
      MOXLIN_DEV_STACK_LOGS: join(home, '.local/state/moxlin-dev'),
    };
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CACHE_HOME', 'MOXLIN_E2E_HOME', 'MOXLIN_AUTH_EMULATOR_HOST']) delete env[name];
    const before = tree(home);

    const ran = await runStep(env);
    assert.deepEqual([ran.code, ran.signal], [0, null], `the step failed:\n${ran.err.slice(-4000)}`);
    const report = JSON.parse(ran.out.trim().split('\n').pop());
    assert.equal(report.hostRegistered, true, 'the client registered its link scheme (in the run’s own home)');

    assert.deepEqual(tree(home), before);
    assert.equal(existsSync(report.root), false, 'the run removed its temporary home');
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
