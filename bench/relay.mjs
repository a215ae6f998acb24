// The upload relay's throughput: 8 MiB pieces from the page through the real desktop client
// (`upload_chunk` with the raw bytes, the host's checks, its libcurl PUT over HTTPS) to the dev
// stack's resumable storage on loopback, beside the same pieces PUT straight to the same storage
// by the curl command line tool (libcurl, the dev CA, one connection for all pieces of a round,
// the same request headers as the host sends). Each round uploads one file through a fresh
// storage session per path, alternating the two. The ratio of the medians is set against its goal;
// the page-to-host transfer of the same 8 MiB body alone (test-only command) is printed beside it.
// The host starts each PUT as the piece's header arrives and sends the body's frames on as they
// come, so the two overlap. Prints a table; nothing here fails on a figure.
// Run: scripts/with-display node bench/relay.mjs   (the dev build's storage port, 9443, must be free)
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { homedir, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDevStack } from '../e2e/lib/devstack.mjs';
import { startHost } from '../e2e/lib/host.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const PIECE = 8 * 1024 * 1024;
const PIECES = Number(process.env.BENCH_PIECES ?? 8);
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 3);
const STORAGE_PORT = 9443; // the dev build's storage port (kStoragePort)
// The test home (e2e/lib/testHome.mjs, imported with the stack's helpers) holds a copy of the dev CA.
const CA_FILE = join(process.env.MOXLIN_DEV_CERT_DIR ?? join(homedir(), '.local', 'share', 'moxlin-dev'), 'ca.pem');
const GOAL_RATIO = 1.3; // a piece through the host against curl's PUT of the same piece

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor((s.length - 1) / 2)];
};
const mbPerSecond = (ms) => PIECE / 1e6 / (ms / 1000);

// The same bytes on both paths: piece `index` of the file, from a small xorshift generator. Kept
// free of outside names, so it can also run inside the page.
function fillPiece(bytes, index) {
  const words = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >>> 2);
  let x = (index + 1) * 2654435761 >>> 0 || 1;
  for (let i = 0; i < words.length; i++) {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    words[i] = x;
  }
  return bytes;
}

const rangeOf = (index) => `bytes ${index * PIECE}-${(index + 1) * PIECE - 1}/${PIECES * PIECE}`;

async function idToken(emulatorHost, { email, password }) {
  const answer = await fetch(`http://${emulatorHost}/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password, returnSecureToken: true }),
  });
  if (!answer.ok) throw new Error(`The emulator refused the sign-in (${answer.status}).`);
  return (await answer.json()).idToken;
}

// A fresh resumable session for one file of PIECES pieces, made by the service as for a user.
async function newSession(stack, token, name) {
  const answer = await fetch(`${stack.apiOrigin}/api/v1/personal/uploads`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ name, mime: 'application/octet-stream', bytes: PIECES * PIECE }),
  });
  const body = await answer.json();
  if (!answer.ok) throw new Error(`Preparing an upload answered ${answer.status}: ${JSON.stringify(body)}`);
  const url = new URL(body.upload_url);
  if (url.hostname !== '127.0.0.1' || Number(url.port) !== STORAGE_PORT) {
    throw new Error(`The storage session ${url.origin} is not where the dev build sends pieces (127.0.0.1:${STORAGE_PORT}).`);
  }
  return body.upload_url;
}

async function relayRound(page, url) {
  return page.evaluate(async ({ url, pieces, size, fill, ranges }) => {
    const fillPiece = new Function(`return (${fill})`)();
    const ipc = window.__MOXLIN_IPC__;
    const times = [];
    const statuses = [];
    for (let i = 0; i < pieces; i++) {
      const body = fillPiece(new Uint8Array(size), i); // made before the clock starts
      const t = performance.now();
      const answer = await ipc.invoke('upload_chunk', body, { headers: { 'x-moxlin-upload-url': url, 'x-moxlin-upload-range': ranges[i] } });
      times.push(performance.now() - t);
      statuses.push(answer.status);
    }
    return { times, statuses };
  }, { url, pieces: PIECES, size: PIECE, fill: fillPiece.toString(), ranges: Array.from({ length: PIECES }, (_, i) => rangeOf(i)) });
}

// One curl process for the whole file, so all pieces share its connection; `--next` starts each
// piece's own options. "Accept:" and "Expect:" drop curl's defaults, as the host does.
function curlRound(url, files) {
  const args = [];
  files.forEach((file, i) => {
    if (i > 0) args.push('--next');
    args.push('--silent', '--show-error', '--cacert', CA_FILE, '-H', 'Accept:', '-H', 'Expect:', '-H', `Content-Range: ${rangeOf(i)}`,
      '-T', file, '-o', '/dev/null', '-w', '%{http_code} %{time_total} %{num_connects}\\n', url);
  });
  return new Promise((resolve, reject) => {
    execFile('curl', args, { maxBuffer: 1 << 20 }, (error, stdout, stderr) => {
      if (error) return reject(new Error(`curl failed: ${stderr || error.message}`));
      const lines = stdout.trim().split('\n').map((l) => l.split(' '));
      resolve({
        times: lines.map(([, seconds]) => Number(seconds) * 1000),
        statuses: lines.map(([status]) => Number(status)),
        connects: lines.reduce((n, [, , c]) => n + Number(c), 0),
      });
    });
  });
}

function checkStatuses(what, statuses) {
  const expected = statuses.map((_, i) => (i === statuses.length - 1 ? 200 : 308));
  if (statuses.join() !== expected.join()) throw new Error(`${what}: storage answered ${statuses.join(', ')}, not ${expected.join(', ')}.`);
}

async function bridgeOnly(page) {
  return page.evaluate(async ({ size, fill }) => {
    const fillPiece = new Function(`return (${fill})`)();
    const body = fillPiece(new Uint8Array(size), 0);
    const times = [];
    for (let i = 0; i < 7; i++) {
      const t = performance.now();
      const answer = await window.__MOXLIN_IPC__.invoke('test_raw_sink', body, { headers: {} });
      times.push(performance.now() - t);
      if (answer.length !== size) throw new Error('page to host lost bytes');
    }
    return times;
  }, { size: PIECE, fill: fillPiece.toString() });
}

const pieceDir = mkdtempSync(join(tmpdir(), 'moxlin-bench-relay-'));
const files = Array.from({ length: PIECES }, (_, i) => {
  const file = join(pieceDir, `piece-${i}`);
  writeFileSync(file, fillPiece(new Uint8Array(PIECE), i));
  return file;
});

const stack = await startDevStack({ storagePort: STORAGE_PORT });
const relay = [];
const direct = [];
let bridge;
let connects = 0;
try {
  const token = await idToken(stack.emulatorHost, stack.users[0]);
  const host = await startHost();
  try {
    const page = await host.mainPage();
    // As in run.mjs: the driver's network tracking copies every bridge frame; users run without it.
    await (typeof page._client === 'function' ? page._client() : page._client).send('Network.disable');
    for (let round = 0; round < ROUNDS; round++) {
      const viaHost = await relayRound(page, await newSession(stack, token, `relay-${round}.bin`));
      checkStatuses('through the host', viaHost.statuses);
      relay.push(...viaHost.times);
      const viaCurl = await curlRound(await newSession(stack, token, `direct-${round}.bin`), files);
      checkStatuses('curl', viaCurl.statuses);
      direct.push(...viaCurl.times);
      connects += viaCurl.connects;
    }
    bridge = await bridgeOnly(page);
    if (/Moxlin upload/.test(host.stderr)) throw new Error(`The relay reported failures:\n${host.stderr}`);
  } finally {
    await host.stop();
  }
} finally {
  await stack.stop();
  rmSync(pieceDir, { recursive: true, force: true });
}

const relayMs = median(relay);
const directMs = median(direct);
const ratio = relayMs / directMs;
const rows = [
  [`8 MiB piece through the host (upload_chunk), median of ${relay.length}`, `${relayMs.toFixed(1)} ms`, `${mbPerSecond(relayMs).toFixed(0)} MB/s`, ''],
  [`8 MiB piece by curl straight to storage, median of ${direct.length}`, `${directMs.toFixed(1)} ms`, `${mbPerSecond(directMs).toFixed(0)} MB/s`, `${connects} connection(s) for ${ROUNDS} rounds`],
  ['host overhead per piece', `${(relayMs - directMs).toFixed(1)} ms`, `${ratio.toFixed(2)} x curl`, `<= ${GOAL_RATIO} x (${ratio <= GOAL_RATIO ? 'met' : 'missed'})`],
  ['page to host, 8 MiB raw body alone, median of 7', `${median(bridge).toFixed(1)} ms`, '', 'test-only command, same body'],
];
const [one] = loadavg();
const table = ['| benchmark | time | throughput | goal / note |', '|---|---|---|---|', ...rows.map((r) => `| ${r.join(' | ')} |`)].join('\n');
console.log(table);
console.log(`load average: ${one.toFixed(2)}`);
mkdirSync(join(here, 'results'), { recursive: true });
writeFileSync(join(here, 'results', 'relay.md'), `${new Date().toISOString()}\n\n${PIECES} pieces x ${ROUNDS} rounds; load average ${one.toFixed(2)}\n\n${table}\n`);
process.exit(0);
