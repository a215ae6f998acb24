// The Debian package of the release build, the way a user gets it: apt-get installs it, the
// installed client starts on the test's private display (scripts/with-display), shows its main
// window and runs its webview, the tray's "Quit Moxlin" ends it, and apt-get removes every file
// again. It makes the package first with scripts/package (the release build in build-release,
// incremental after the first time). Needs root and apt-get, and leaves the machine as it found
// it: it does not run where the package is already installed, and stops where installing it would
// bring in other packages too. The release build has no remote debugging, so the test sees the
// client as the desktop does: its X11 windows, its processes, its files.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, realpathSync, rmSync, statSync } from 'node:fs';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { makeUser, waitFor } from '../../e2e/lib/host.mjs';
import { startTrayHost } from '../../e2e/lib/standins.mjs';
import { within } from '../../e2e/lib/within.mjs';
import { windowsTitled } from '../../e2e/lib/x11.mjs';
import { listProcesses } from '../../bench/lib/memory.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const PACKAGE = 'moxlin-desktop';
const BINARY = '/usr/bin/moxlin-desktop';
const ENTRY = '/usr/share/applications/moxlin-desktop.desktop';
const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256];
// The per-user link handler the client writes at every start: <identifier>.desktop.
const USER_HANDLER = 'app.moxlin.desktop.desktop';
const APT_ENV = { ...process.env, DEBIAN_FRONTEND: 'noninteractive' };
const WAIT_FOR_LOCK = ['-o', 'DPkg::Lock::Timeout=600'];

const run = (cmd, args, options = {}) =>
  execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 16 << 20, ...options });
const onPath = (program) => spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;

// "absent", or the package's state as dpkg has it ("install ok installed", "deinstall ok config-files").
function packageState() {
  const query = spawnSync('dpkg-query', ['-W', '-f=${Status}', PACKAGE], { encoding: 'utf8' });
  const state = query.stdout.trim();
  return query.status !== 0 || state === '' || state.endsWith(' not-installed') ? 'absent' : state;
}

function skipReason() {
  if (process.getuid?.() !== 0) return 'installing a Debian package needs root';
  if (!onPath('apt-get') || !onPath('dpkg-deb')) return 'apt-get is not on this machine';
  const state = packageState();
  if (state !== 'absent') return `a ${PACKAGE} package is already on this machine (${state}), which this test would replace and remove`;
  return null;
}

// The release build and its package; the build's output goes to standard error as it comes.
function makePackage() {
  const built = spawnSync('bash', [join(repo, 'scripts/package')], { stdio: ['ignore', 2, 2], env: { ...process.env, JOBS: '2' } });
  if (built.status !== 0) throw new Error(`scripts/package failed with ${built.status ?? built.signal}`);
  const cache = readFileSync(join(repo, 'build-release/CMakeCache.txt'), 'utf8');
  const version = cache.match(/^CMAKE_PROJECT_VERSION:\w+=(.+)$/m)?.[1];
  assert.ok(version, 'the release build settings name a version');
  const architecture = run('dpkg', ['--print-architecture']).trim();
  const deb = join(repo, 'build-release', `${PACKAGE}_${version}_${architecture}.deb`);
  assert.ok(existsSync(deb), `${deb} was made`);
  return { deb, version, architecture };
}

// The package names of a Depends field, without versions; each alternative counts.
const dependencyNames = (field) => new Set(field.split(/[,|]/).map((d) => d.trim().split(/[\s(]/)[0]).filter(Boolean));

function desktopEntry(text) {
  const keys = {};
  let section = '';
  for (const line of text.split('\n')) {
    if (line.startsWith('[')) section = line.trim();
    else if (section === '[Desktop Entry]' && line.includes('=')) keys[line.slice(0, line.indexOf('=')).trim()] = line.slice(line.indexOf('=') + 1);
  }
  return keys;
}

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// The installed package that holds this library; dpkg knows some under /lib, some under /usr/lib.
function owningPackage(path) {
  const real = realpathSync(path);
  const candidates = new Set([path, real, ...[path, real].map((p) => (p.startsWith('/usr/') ? p.slice(4) : `/usr${p}`))]);
  for (const candidate of candidates) {
    const found = spawnSync('dpkg-query', ['-S', candidate], { encoding: 'utf8' });
    if (found.status === 0) return found.stdout.split(':')[0].trim();
  }
  return null;
}

// What ldd says the dynamic loader takes for each library: "name => path (address)", and for
// the loader itself "path (address)".
function loaderPaths(lddOutput) {
  const paths = new Map();
  for (const line of lddOutput.split('\n')) {
    const linked = line.match(/^\s*(\S+) => (.+?)(?: \(0x[0-9a-f]+\))?$/);
    const direct = line.match(/^\s*(\/\S+) \(0x[0-9a-f]+\)$/);
    if (linked) paths.set(linked[1], linked[2]);
    else if (direct) paths.set(basename(direct[1]), direct[1]);
  }
  return paths;
}

function descendants(pid) {
  const all = listProcesses();
  const found = [];
  const parents = [pid];
  while (parents.length) {
    const parent = parents.pop();
    for (const p of all.filter((q) => q.ppid === parent)) {
      found.push(p);
      parents.push(p.pid);
    }
  }
  return found;
}

const skip = skipReason() ?? false;

describe('the Debian package of the release build', { skip }, () => {
  let pkg;
  let installedFiles = [];
  let user;
  let tray;
  let client;

  before(() => {
    pkg = makePackage();
    // Only the package itself may come in: whatever else apt-get brought would stay behind.
    const plan = run('apt-get', ['install', '-s', pkg.deb], { env: APT_ENV });
    const incoming = [...plan.matchAll(/^Inst (\S+)/gm)].map((m) => m[1]);
    assert.deepEqual(incoming, [PACKAGE],
      'installing the package would also bring in other packages, which this test could not take away again; scripts/setup installs them');
    run('apt-get', ['install', '-y', ...WAIT_FOR_LOCK, pkg.deb], { env: APT_ENV });
    installedFiles = run('dpkg-query', ['-L', PACKAGE]).split('\n').filter((f) => f && !statSync(f).isDirectory());
  });

  after(async () => {
    if (client && client.child.exitCode === null && client.child.signalCode === null) {
      client.child.kill('SIGKILL');
      await client.exited;
    }
    await tray?.stop();
    if (user) rmSync(user.home, { recursive: true, force: true });
    if (packageState() !== 'absent') run('apt-get', ['remove', '-y', ...WAIT_FOR_LOCK, PACKAGE], { env: APT_ENV });
  });

  test('the package names itself, its version from the build settings, its maintainer, section, architecture and what it needs', () => {
    const field = (name) => run('dpkg-deb', ['-f', pkg.deb, name]).trim();
    assert.equal(field('Package'), PACKAGE);
    assert.equal(field('Version'), pkg.version);
    assert.equal(field('Architecture'), pkg.architecture);
    assert.equal(field('Section'), 'net');
    assert.match(field('Maintainer'), /^\S.* <[^@\s<>]+@[^@\s<>]+>$/);
    assert.match(field('Description'), /^desktop client of Moxlin, a team workspace service\n \S/);
    const depends = dependencyNames(field('Depends'));
    for (const name of ['libqt6webenginewidgets6', 'libqt6webenginecore6', 'libsodium23', 'libcurl4', 'qt6-qpa-plugins', 'xdg-utils']) {
      assert.ok(depends.has(name), `Depends names ${name}: ${[...depends].join(', ')}`);
    }
  });

  test('the client, its launcher entry for moxlin links and its icons in the hicolor theme are installed', () => {
    assert.ok(statSync(BINARY).mode & 0o111, `${BINARY} is executable`);
    const entry = desktopEntry(readFileSync(ENTRY, 'utf8'));
    assert.deepEqual(
      { Type: entry.Type, Name: entry.Name, Exec: entry.Exec, Icon: entry.Icon, MimeType: entry.MimeType },
      { Type: 'Application', Name: 'Moxlin', Exec: 'moxlin-desktop %u', Icon: 'moxlin-desktop', MimeType: 'x-scheme-handler/moxlin;' });
    assert.match(entry.Categories, /^Network;/);
    assert.equal(entry.NoDisplay, undefined, 'the entry shows in the menus');
    run('desktop-file-validate', [ENTRY]);
    for (const size of ICON_SIZES) {
      assert.deepEqual(pngSize(`/usr/share/icons/hicolor/${size}x${size}/apps/moxlin-desktop.png`), [size, size]);
    }
    assert.ok(installedFiles.includes(BINARY) && installedFiles.includes(ENTRY), 'dpkg lists them as the package\'s');
  });

  test('every library the installed client links is found, and comes from a package it depends on', () => {
    const needed = [...run('readelf', ['-d', BINARY]).matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]);
    assert.ok(needed.includes('libQt6WebEngineWidgets.so.6'), `links Qt WebEngine: ${needed.join(', ')}`);
    const resolved = loaderPaths(run('ldd', [BINARY]));
    const depends = dependencyNames(run('dpkg-deb', ['-f', pkg.deb, 'Depends']));
    const unmet = [];
    for (const library of needed) {
      const path = resolved.get(library);
      if (!path || path === 'not found') { unmet.push(`${library}: not found`); continue; }
      const owner = owningPackage(path);
      if (!depends.has(owner)) unmet.push(`${library}: from ${owner ?? 'no package'}, which Depends does not name`);
    }
    assert.deepEqual(unmet, []);
  });

  test('the installed client starts, shows its main window to the desktop and runs its webview', async () => {
    // Qt looks for a tray host once, as the client starts: the stand-in comes first.
    tray = await startTrayHost();
    user = makeUser();
    const child = spawn(BINARY, [], {
      env: {
        ...process.env,
        ...user.env,
        QTWEBENGINE_DISABLE_SANDBOX: '1', // tests run as root, where Chromium's sandbox cannot start
        QT_QPA_PLATFORM: 'xcb',
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    client = { child, output: '', exited: new Promise((r) => child.on('exit', (code, signal) => r({ code, signal }))) };
    child.stdout.on('data', (d) => { client.output += d; });
    child.stderr.on('data', (d) => { client.output += d; });
    const stillRunning = () => {
      if (child.exitCode !== null || child.signalCode !== null) {
        throw new Error(`the client ended (${child.exitCode ?? child.signalCode}): ${client.output.slice(-3000)}`);
      }
    };

    const window = await waitFor('the main window titled Moxlin on screen', () => {
      stillRunning();
      return windowsTitled('Moxlin', { onlyVisible: true }).at(0);
    }, { timeout: 60000 });
    // The desktop ties the window to the launcher entry by its class.
    const wmClass = run('xprop', ['-id', String(window), 'WM_CLASS']);
    const startupClass = desktopEntry(readFileSync(ENTRY, 'utf8')).StartupWMClass;
    assert.match(wmClass, new RegExp(`"${startupClass}"\\s*$`), `WM_CLASS ${wmClass.trim()} matches StartupWMClass=${startupClass}`);
    await waitFor('the webview to render a page', () => {
      stillRunning();
      return descendants(child.pid).some((p) => /QtWebEngineProcess/.test(p.cmdline) && /--type=renderer/.test(p.cmdline));
    }, { timeout: 60000 });
  });

  test('the client\'s per-user handler for moxlin links names the installed executable, beside the system\'s entry', () => {
    const handler = readFileSync(join(user.env.XDG_DATA_HOME, 'applications', USER_HANDLER), 'utf8');
    assert.match(handler, new RegExp(`^Exec="${BINARY}" %u$`, 'm'));
    assert.match(handler, /^NoDisplay=true$/m, 'it stays out of the menus, where the system\'s entry is');
    assert.match(readFileSync(join(user.env.XDG_CONFIG_HOME, 'mimeapps.list'), 'utf8'), new RegExp(`^x-scheme-handler/moxlin=${USER_HANDLER}$`, 'm'));
    assert.ok(existsSync(ENTRY), 'the system\'s entry is still there, under another name');
  });

  test('"Quit Moxlin" in the tray ends the installed client with 0', async () => {
    await tray.waitForItem();
    await tray.click('Quit Moxlin');
    assert.deepEqual(await within(client.exited, 20000, 'still running'), { code: 0, signal: null });
    assert.equal(windowsTitled('Moxlin').length, 0);
  });

  test('apt-get remove takes every file of the package away again', () => {
    run('apt-get', ['remove', '-y', ...WAIT_FOR_LOCK, PACKAGE], { env: APT_ENV });
    assert.equal(packageState(), 'absent');
    assert.ok(installedFiles.length > ICON_SIZES.length);
    assert.deepEqual(installedFiles.filter((f) => existsSync(f)), []);
  });
});
