// Serves the built web application the way a web host must: files by path with their content
// types, and the entry document for every other path (application routes load index.html).
import { createServer } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, resolve, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

export const webDist = resolve(dirname(fileURLToPath(import.meta.url)), '../../web/dist-desktop');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.mp3': 'audio/mpeg',
};

function fileFor(urlPath) {
  let path;
  try {
    path = decodeURIComponent(urlPath);
  } catch {
    return join(webDist, 'index.html');
  }
  const file = resolve(webDist, `.${path}`);
  const inside = file === webDist || file.startsWith(webDist + sep);
  if (inside && existsSync(file) && statSync(file).isFile()) return file;
  return join(webDist, 'index.html');
}

/** Starts the server on a free loopback port; resolves with its origin and a close function. */
export async function serveWebApp() {
  if (!existsSync(join(webDist, 'index.html'))) throw new Error(`${webDist} has no build: run "npm run build" in web/ first`);
  const server = createServer((req, res) => {
    const file = fileFor(new URL(req.url, 'http://localhost').pathname);
    res.setHeader('content-type', TYPES[extname(file)] ?? 'application/octet-stream');
    res.setHeader('cache-control', 'no-store');
    res.end(readFileSync(file));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}
