import { createServer } from 'node:https';
import type { IncomingMessage, ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { parseContentRange, rangeAnswer, type ContentRange } from './contentRange.js';
import { corsHeaders, DEFAULT_ALLOWED_ORIGINS, preflightHeaders } from './cors.js';
import { FaultQueue } from './faults.js';
import { writePiece } from './pieceWriter.js';
import { routeOf, sessionPath } from './route.js';
import { SessionLocks } from './sessionLocks.js';
import { SessionStore, type SessionRecord } from './sessionStore.js';
import type { Storage, StorageOptions, StoredObject } from './index.js';

/** Clients send 8 MiB pieces; a little headroom, but no single request can fill the disk. */
export const PIECE_LIMIT_BYTES = 8 * 1024 * 1024 + 64 * 1024;

type Headers = Record<string, string>;

interface Context {
  store: SessionStore;
  bucket: string;
  allowedOrigins: readonly string[];
  faults: FaultQueue;
  locks: SessionLocks;
}

function reply(res: ServerResponse, status: number, headers: Headers, body?: unknown): void {
  if (body === undefined) {
    res.writeHead(status, headers);
    res.end();
    return;
  }
  const text = JSON.stringify(body);
  res.writeHead(status, { ...headers, 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}

function fail(res: ServerResponse, status: number, headers: Headers, code: string, message: string): void {
  reply(res, status, headers, { code, message });
}

function objectDescription(ctx: Context, record: SessionRecord) {
  // Sizes are decimal text, as the storage service's JSON API writes 64-bit numbers.
  return { kind: 'storage#object', id: record.id, bucket: ctx.bucket, name: record.name, size: String(record.bytes), contentType: record.mime };
}

function answerState(ctx: Context, res: ServerResponse, cors: Headers, record: SessionRecord): void {
  if (record.received === record.bytes) {
    reply(res, 200, cors, objectDescription(ctx, record));
    return;
  }
  const range = rangeAnswer(record.received);
  reply(res, 308, range ? { ...cors, Range: range } : cors);
}

/** The declared body length: a number, null when the body is chunked, or 'bad'. */
function declaredLength(req: IncomingMessage): number | null | 'bad' {
  const header = req.headers['content-length'];
  if (header === undefined) return null;
  return /^\d{1,16}$/.test(header) ? Number(header) : 'bad';
}

async function countBody(req: IncomingMessage): Promise<number> {
  let count = 0;
  for await (const chunk of req) {
    count += (chunk as Buffer).length;
    if (count > PIECE_LIMIT_BYTES) break; // stops reading; the connection is dropped
  }
  return count;
}

async function apply(ctx: Context, req: IncomingMessage, res: ServerResponse, cors: Headers, id: string, range: ContentRange): Promise<void> {
  const record = ctx.store.get(id);
  if (!record) {
    fail(res, 404, cors, 'noSuchUpload', 'No upload session has this id.');
    return;
  }
  if (range.kind === 'status' || record.received === record.bytes) {
    // A status query must be empty; a finished upload ignores further pieces and says so again.
    const count = await countBody(req);
    if (range.kind === 'status' && count > 0) {
      fail(res, 400, cors, 'badRange', 'A status query ("bytes */TOTAL") must have an empty body.');
      return;
    }
    answerState(ctx, res, cors, record);
    return;
  }
  if (range.first > record.received) {
    // A gap: these bytes cannot be placed yet. The answer tells the client where to resume.
    answerState(ctx, res, cors, record);
    return;
  }
  const outcome = await writePiece(req, ctx.store.dataPath(id), range, record.received);
  if (!outcome.ok) {
    fail(res, outcome.status, cors, 'badBody', outcome.message);
    return;
  }
  if (outcome.received !== record.received) ctx.store.commit(id, outcome.received);
  answerState(ctx, res, cors, ctx.store.get(id) ?? record);
}

async function handle(ctx: Context, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const cors = corsHeaders(req.headers, ctx.allowedOrigins);
  const route = routeOf(req.url, ctx.bucket);
  if (route.kind === 'other') {
    fail(res, 404, cors, 'notFound', 'Nothing is stored at this address.');
    return;
  }
  if (req.method === 'OPTIONS') {
    const headers = preflightHeaders(req.headers, ctx.allowedOrigins);
    if (!headers) fail(res, 403, cors, 'originNotAllowed', 'Uploads from this origin are not allowed.');
    else reply(res, 204, headers);
    return;
  }
  if (req.method !== 'PUT') {
    fail(res, 405, { ...cors, Allow: 'PUT, OPTIONS' }, 'methodNotAllowed', 'Upload sessions accept PUT only.');
    return;
  }
  const record = route.kind === 'session' ? ctx.store.get(route.id) : undefined;
  if (route.kind !== 'session' || !record) {
    fail(res, 404, cors, 'noSuchUpload', 'No upload session has this id.');
    return;
  }

  const fault = ctx.faults.take();
  if (fault === 'reset') {
    req.socket.destroy();
    return;
  }
  if (fault !== undefined) {
    fail(res, fault, cors, 'plannedFault', `This answer is a planned failure with status ${fault}.`);
    return;
  }

  const parsed = parseContentRange(req.headers['content-range']);
  if (!parsed.ok) {
    fail(res, 400, cors, 'badRange', parsed.message);
    return;
  }
  const range = parsed.range;
  if (range.total !== record.bytes) {
    fail(res, 400, cors, 'sizeMismatch', `The Content-Range total of ${range.total} bytes differs from the ${record.bytes} bytes announced for this upload.`);
    return;
  }
  const announced = range.kind === 'piece' ? range.last - range.first + 1 : 0;
  const length = declaredLength(req);
  if (announced > PIECE_LIMIT_BYTES || (typeof length === 'number' && length > PIECE_LIMIT_BYTES)) {
    // Not read at all; closing keeps the server from swallowing the oversized body.
    fail(res, 413, { ...cors, Connection: 'close' }, 'pieceTooLarge', `A piece may hold at most ${PIECE_LIMIT_BYTES} bytes.`);
    return;
  }
  if (length === 'bad') {
    fail(res, 400, cors, 'badLength', 'The Content-Length header is not a number.');
    return;
  }
  if (length !== null && length !== announced) {
    fail(res, 400, cors, 'badBody', `The body has ${length} bytes but its Content-Range announces ${announced}.`);
    return;
  }
  await ctx.locks.run(route.id, () => apply(ctx, req, res, cors, route.id, range));
}

function originOf(host: string, port: number): string {
  return `https://${host.includes(':') ? `[${host}]` : host}:${port}`;
}

function toStoredObject(store: SessionStore, record: SessionRecord): StoredObject {
  return {
    id: record.id,
    bytes: record.bytes,
    received: record.received,
    complete: record.received === record.bytes,
    path: store.dataPath(record.id),
    name: record.name,
    mime: record.mime,
  };
}

export async function startStorage(options: StorageOptions): Promise<Storage> {
  const ctx: Context = {
    store: SessionStore.open(options.dataDir),
    bucket: options.bucket ?? 'moxlin-dev',
    allowedOrigins: options.allowedOrigins ?? DEFAULT_ALLOWED_ORIGINS,
    faults: new FaultQueue(),
    locks: new SessionLocks(),
  };
  const inFlight = new Set<Promise<void>>();
  const server = createServer({ cert: options.tls.cert, key: options.tls.key }, (req, res) => {
    const done = handle(ctx, req, res).catch((error: unknown) => {
      // A client that hangs up mid-piece is ordinary (a cancelled upload); only our own
      // failures are worth a line.
      if (req.socket.destroyed) return;
      console.error(`Moxlin dev storage: ${error instanceof Error ? error.message : String(error)}`);
      if (!res.headersSent) fail(res, 500, {}, 'storageFailed', 'The storage could not handle this request.');
      else res.destroy();
    });
    inFlight.add(done);
    void done.finally(() => inFlight.delete(done));
  });

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, options.host, () => {
      server.off('error', reject);
      resolve();
    });
  });
  const origin = originOf(options.host, (server.address() as AddressInfo).port);
  let closing: Promise<void> | null = null;

  return {
    origin,
    faults: ctx.faults,
    createSession(expected) {
      if (!Number.isSafeInteger(expected.bytes) || expected.bytes < 1) {
        throw new RangeError('An upload session needs a size of at least one byte.');
      }
      const record = ctx.store.create(expected);
      const query = `uploadType=resumable&upload_id=${record.id}`;
      return { id: record.id, url: `${origin}${sessionPath(ctx.bucket)}?${query}` };
    },
    object(id) {
      const record = ctx.store.get(id);
      return record ? toStoredObject(ctx.store, record) : null;
    },
    close() {
      closing ??= (async () => {
        const closed = new Promise<void>((resolve) => server.close(() => resolve()));
        // Pieces still streaming are cut off; they were not committed, so nothing is lost.
        server.closeAllConnections();
        await Promise.allSettled([...inFlight]);
        await closed;
      })();
      return closing;
    },
  };
}
