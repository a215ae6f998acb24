// The local media room under a call of BENCH_PARTICIPANTS people (default 3), each in Debian's
// Chromium with the real livekit-client and a fake camera and microphone: connect time, join to
// live (the connect starting until a remote video frame decodes), and the room process's CPU and
// memory while every camera is forwarded to everyone else. BENCH_TILE=1280x720 shows the others
// at that size, so the room forwards their largest layers. Nothing here fails on a figure.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { freePort } from '../e2e/lib/host.mjs';
import { treeCpuSeconds } from './lib/cpu.mjs';
import { treeMemory } from './lib/memory.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const devservice = join(here, '..', 'devservice');
const PARTICIPANTS = Number(process.env.BENCH_PARTICIPANTS ?? 3);
const WINDOW_S = Number(process.env.BENCH_WINDOW_S ?? 20);
const [TILE_W, TILE_H] = (process.env.BENCH_TILE ?? '320x180').split('x').map(Number);
/** Time for publishers' bandwidth estimates to grow into larger layers after the tiles grow. */
const RAMP_S = 15;
const KEY = 'bench-key';
const SECRET = 'bench-secret-bench-secret-bench-secret';

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor((s.length - 1) / 2)]; };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function devserviceModule(path) {
  const { tsImport } = await import(pathToFileURL(join(devservice, 'node_modules', 'tsx', 'dist', 'esm', 'api', 'index.mjs')).href);
  return tsImport(path, pathToFileURL(join(devservice, 'package.json')).href);
}

async function startRoom(port, dataDir) {
  const child = spawn(process.execPath, [join(devservice, 'node_modules', 'tsx', 'dist', 'cli.mjs'), 'src/main.ts', 'media-room'], {
    cwd: devservice,
    env: { ...process.env, MOXLIN_LIVEKIT_URL: `ws://127.0.0.1:${port}`, MOXLIN_LIVEKIT_API_KEY: KEY, MOXLIN_LIVEKIT_API_SECRET: SECRET, MOXLIN_MEDIA_ROOM_AUTO_CREATE: '1', MOXLIN_MEDIA_ROOM_LOG: '0', MOXLIN_DATA_DIR: dataDir },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  for (let i = 0; i < 300; i++) {
    try { await fetch(`http://127.0.0.1:${port}/rtc/validate`); return child; } catch { await sleep(200); }
  }
  child.kill();
  throw new Error('The media room did not start.');
}

async function main() {
  const { AccessToken } = await import(pathToFileURL(join(devservice, 'node_modules', 'livekit-server-sdk', 'dist', 'index.js')).href);
  const { launchCallBrowser, until } = await devserviceModule('./src/media/testing/callPages.ts');
  const port = await freePort();
  const dataDir = mkdtempSync(join(tmpdir(), 'moxlin-bench-media-'));
  const room = await startRoom(port, dataDir);
  const browser = await launchCallBrowser();
  const url = `ws://127.0.0.1:${port}`;
  const token = async (identity) => {
    const t = new AccessToken(KEY, SECRET, { identity });
    t.addGrant({ roomJoin: true, room: 'bench' });
    return t.toJwt();
  };
  try {
    const people = [];
    const connects = [];
    const toLive = [];
    for (let i = 0; i < PARTICIPANTS; i++) {
      const p = await browser.open(`p${i}`);
      const started = Date.now();
      connects.push((await p.run('join', url, await token(p.identity))).connectMs);
      if (i > 0) {
        await until(`${p.identity} decodes p0`, () => p.run('inbound', 'p0', 'camera'), (s) => (s?.framesDecoded ?? 0) > 0, 60_000);
        toLive.push(Date.now() - started);
      }
      await p.run('publish');
      people.push(p);
    }
    for (const viewer of people) for (const from of people) {
      if (viewer !== from) await until(`${viewer.identity} decodes ${from.identity}`, () => viewer.run('inbound', from.identity, 'camera'), (s) => (s?.framesDecoded ?? 0) > 10, 60_000);
    }
    if (TILE_W !== 320 || TILE_H !== 180) {
      for (const viewer of people) for (const from of people) if (viewer !== from) await viewer.run('resize', from.identity, 'camera', TILE_W, TILE_H);
      await sleep(RAMP_S * 1000);
    }
    const widths = await Promise.all(people.map((p) => p.run('inbound', people[(people.indexOf(p) + 1) % people.length].identity, 'camera')));
    const cpuBefore = treeCpuSeconds(room.pid);
    const framesBefore = await Promise.all(people.map((p) => p.run('inbound', people[(people.indexOf(p) + 1) % people.length].identity, 'camera')));
    await sleep(WINDOW_S * 1000);
    const cpu = treeCpuSeconds(room.pid) - cpuBefore;
    const framesAfter = await Promise.all(people.map((p) => p.run('inbound', people[(people.indexOf(p) + 1) % people.length].identity, 'camera')));
    const fps = median(framesAfter.map((a, i) => (a.framesDecoded - framesBefore[i].framesDecoded) / WINDOW_S));
    const forwardedVideo = PARTICIPANTS * (PARTICIPANTS - 1);
    const corePercent = (cpu / WINDOW_S) * 100;
    const memory = treeMemory(room.pid);
    const rows = [
      ['participants (camera + microphone each)', `${PARTICIPANTS}`],
      ['tile size / decoded width at the receivers', `${TILE_W} x ${TILE_H} / ${widths.map((w) => w.width).join(', ')} px`],
      ['connect, median', `${median(connects)} ms (${connects.join(', ')})`],
      ['join to live (connect until a remote frame decodes), median', toLive.length ? `${median(toLive)} ms (${toLive.join(', ')})` : 'n/a'],
      [`media room CPU over ${WINDOW_S} s`, `${corePercent.toFixed(1)} % of one core`],
      ['forwarded video tracks (each with its audio)', `${forwardedVideo}`],
      ['media room CPU per forwarded video track', `${(corePercent / forwardedVideo).toFixed(1)} % of one core`],
      ['decoded frame rate at the receivers, median', `${fps.toFixed(1)} fps`],
      ['media room resident memory (RSS)', `${memory.rssMiB.toFixed(0)} MiB`],
    ];
    const width = Math.max(...rows.map((r) => r[0].length));
    console.log(`| ${'benchmark'.padEnd(width)} | value |`);
    console.log(`|${'-'.repeat(width + 2)}|-------|`);
    for (const [name, value] of rows) console.log(`| ${name.padEnd(width)} | ${value} |`);
  } finally {
    await browser.close();
    room.kill('SIGTERM');
    rmSync(dataDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
