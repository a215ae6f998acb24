// Helpers for the storage tests: a throw-away CA made by scripts/dev-certificates in a temp
// folder, and a small HTTPS client that trusts only that CA (so the SAN and chain are checked
// exactly as the desktop host's relay would).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const certificateScript = fileURLToPath(new URL('../../../scripts/dev-certificates', import.meta.url));

export interface TestTls {
  dir: string;
  ca: string;
  cert: string;
  key: string;
}

export function makeCertificates(dir = mkdtempSync(join(tmpdir(), 'moxlin-dev-ca-'))): TestTls {
  execFileSync(certificateScript, [], { env: { ...process.env, MOXLIN_DEV_CERT_DIR: dir }, stdio: 'pipe' });
  const read = (name: string) => readFileSync(join(dir, name), 'utf8');
  return { dir, ca: read('ca.pem'), cert: read('server.pem'), key: read('server-key.pem') };
}

export interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

export interface Send {
  method?: string;
  range?: string;
  body?: Uint8Array | Uint8Array[]; // an array is sent chunked, without Content-Length
  headers?: Record<string, string>;
}

export function send(ca: string, url: string, options: Send = {}): Promise<Answer> {
  const headers: Record<string, string | number> = { ...options.headers };
  if (options.range !== undefined) headers['Content-Range'] = options.range;
  const body = options.body ?? new Uint8Array(0);
  if (!Array.isArray(body)) headers['Content-Length'] = body.length;
  return new Promise((resolve, reject) => {
    const req = request(url, { method: options.method ?? 'PUT', ca, headers, agent: false }, (res) => {
      const parts: Buffer[] = [];
      res.on('data', (chunk: Buffer) => parts.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(parts).toString('utf8') }));
      res.on('error', reject);
    });
    req.on('error', reject);
    if (Array.isArray(body)) for (const part of body) req.write(part);
    else req.write(body);
    req.end();
  });
}
