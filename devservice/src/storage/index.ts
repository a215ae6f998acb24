// Resumable upload storage of the devservice: sessions that behave like the storage service's
// (PUT with Content-Range, 308 with Range, 200 when complete), served over HTTPS on loopback.
import type { FaultQueue } from './faults.js';

export interface StorageOptions {
  dataDir: string;
  host: string;
  port: number; // 0 = any free port
  tls: { cert: string; key: string }; // PEM texts
  /** Bucket name in session addresses; "moxlin-dev" unless set. */
  bucket?: string;
  /** Origins whose pages may PUT directly; the web app's and the desktop host's unless set. */
  allowedOrigins?: readonly string[];
}

export interface StoredObject {
  id: string;
  bytes: number;
  received: number;
  complete: boolean;
  path: string;
  name: string;
  mime: string;
}

export interface Storage {
  readonly origin: string; // e.g. https://127.0.0.1:9443
  /** Planned failures for tests: `faults.next(n, status | 'reset')`. */
  readonly faults: FaultQueue;
  /** Throws RangeError when `bytes` is not a whole number of at least 1 (callers validate first). */
  createSession(expected: { bytes: number; name: string; mime: string }): { id: string; url: string };
  object(id: string): StoredObject | null;
  close(): Promise<void>;
}

export { startStorage, PIECE_LIMIT_BYTES } from './server.js';
export { loadDevCertificates, readDevCertificates, devCertificateDir } from './certificates.js';
export { DEFAULT_ALLOWED_ORIGINS } from './cors.js';
export type { Fault, FaultQueue } from './faults.js';
