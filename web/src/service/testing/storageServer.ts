/**
 * A resumable upload storage on loopback that behaves like the real one: PUT with Content-Range,
 * 308 with `Range: bytes=0-<n>` while incomplete, 200 when the last byte arrives, and the
 * `bytes *\/<size>` status probe. A script can make single requests misbehave.
 */
import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface StorageRequest {
  index: number;
  range: string;
  probe: boolean;
}

/**
 * What one request does instead of the normal answer: drop the connection, answer a status, keep
 * only the first `keep` bytes of the chunk, or forget everything past `truncateTo` before answering.
 */
export type Fault = { drop: true } | { status: number } | { keep: number } | { truncateTo: number; drop?: boolean };

export interface StorageServer {
  url: string;
  requests: StorageRequest[];
  stored(): Buffer;
  close(): Promise<void>;
}

const CHUNK = /^bytes (\d+)-(\d+)\/(\d+)$/;
const PROBE = /^bytes \*\/(\d+)$/;

export async function startStorageServer(fault: (request: StorageRequest) => Fault | null = () => null): Promise<StorageServer> {
  let stored = Buffer.alloc(0);
  let complete = false;
  const requests: StorageRequest[] = [];

  const server = http.createServer((req, res) => {
    // The page's direct PUT is cross-origin: the storage allows it and shows its Range header.
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.setHeader('Access-Control-Allow-Methods', 'PUT');
    res.setHeader('Access-Control-Allow-Headers', 'Content-Range, Content-Type');
    res.setHeader('Access-Control-Expose-Headers', 'Range');
    if (req.method === 'OPTIONS') {
      res.end();
      return;
    }
    const parts: Buffer[] = [];
    req.on('data', (part: Buffer) => parts.push(part));
    req.on('end', () => {
      const range = String(req.headers['content-range'] ?? '');
      const probe = PROBE.test(range);
      const request = { index: requests.length, range, probe };
      requests.push(request);
      const body = Buffer.concat(parts);
      const action = fault(request);
      if (action && 'truncateTo' in action) stored = stored.subarray(0, action.truncateTo);
      if (action && 'drop' in action && action.drop) {
        req.socket.destroy();
        return;
      }
      if (action && 'status' in action) {
        res.statusCode = action.status;
        res.end();
        return;
      }
      const answer = (size: number) => {
        if (complete || (size >= 0 && stored.length === size)) {
          complete = true;
          res.statusCode = 200;
        } else {
          res.statusCode = 308;
          if (stored.length > 0) res.setHeader('Range', `bytes=0-${stored.length - 1}`);
        }
        res.end();
      };
      const chunk = CHUNK.exec(range);
      if (chunk) {
        const first = Number(chunk[1]);
        const size = Number(chunk[3]);
        // Like the real storage, bytes that do not continue what it holds are refused.
        if (first !== stored.length || body.length !== Number(chunk[2]) - first + 1) {
          res.statusCode = 400;
          res.end();
          return;
        }
        const kept = action && 'keep' in action ? body.subarray(0, action.keep) : body;
        stored = Buffer.concat([stored, kept]);
        answer(size);
        return;
      }
      const probed = PROBE.exec(range);
      if (probed) {
        answer(Number(probed[1]));
        return;
      }
      res.statusCode = 400;
      res.end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/upload/session-1`,
    requests,
    stored: () => stored,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Bytes with a pattern, so that a misplaced chunk shows in the stored copy. */
export function patternedFile(size: number, type = 'application/octet-stream'): Blob {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i += 1) bytes[i] = i % 251;
  return new Blob([bytes], { type });
}
