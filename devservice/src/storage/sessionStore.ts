import { closeSync, fsyncSync, mkdirSync, openSync, readdirSync, readFileSync, renameSync, statSync, truncateSync, unlinkSync, writeSync } from 'node:fs';
import { join } from 'node:path';
import { isUploadId, newUploadId } from './uploadId.js';

// Upload sessions on disk: `<id>.json` is the record, `<id>.bin` the bytes received so far.
// The record is the truth about how much is committed; the data file may briefly hold more
// (a piece being written), which is cut off again on failure and on the next start.

export interface SessionRecord {
  id: string;
  bytes: number;
  name: string;
  mime: string;
  received: number;
  createdAt: number;
}

export interface ExpectedObject {
  bytes: number;
  name: string;
  mime: string;
}

function isRecord(value: unknown): value is SessionRecord {
  if (typeof value !== 'object' || value === null) return false;
  const r = value as Record<string, unknown>;
  return (
    isUploadId(r.id) &&
    Number.isSafeInteger(r.bytes) && (r.bytes as number) >= 1 &&
    Number.isSafeInteger(r.received) && (r.received as number) >= 0 && (r.received as number) <= (r.bytes as number) &&
    typeof r.name === 'string' && typeof r.mime === 'string' && typeof r.createdAt === 'number'
  );
}

function writeDurably(file: string, text: string): void {
  const fd = openSync(file, 'w', 0o600);
  try {
    writeSync(fd, text);
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
}

export class SessionStore {
  private readonly sessions = new Map<string, SessionRecord>();

  private constructor(private readonly dir: string) {}

  /** Opens (creating if needed) the folder and reloads every session recorded in it. */
  static open(dir: string): SessionStore {
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    const store = new SessionStore(dir);
    for (const entry of readdirSync(dir)) {
      if (entry.endsWith('.json.tmp')) {
        // A record write that never reached its rename; the previous record still stands.
        unlinkSync(join(dir, entry));
        continue;
      }
      const id = entry.endsWith('.json') ? entry.slice(0, -'.json'.length) : '';
      if (!isUploadId(id)) continue;
      store.reload(id);
    }
    return store;
  }

  private reload(id: string): void {
    let parsed: unknown;
    try {
      parsed = JSON.parse(readFileSync(this.recordPath(id), 'utf8'));
    } catch {
      return; // unreadable record: the session is gone, its files stay for inspection
    }
    if (!isRecord(parsed) || parsed.id !== id) return;
    const record = parsed;
    const data = this.dataPath(id);
    let held = 0;
    try {
      held = statSync(data).size;
    } catch {
      writeDurably(data, '');
    }
    if (held > record.received) truncateSync(data, record.received);
    if (held < record.received) {
      // The data file lost bytes the record counted: claim only what is really there.
      record.received = held;
      this.writeRecord(record);
    }
    this.sessions.set(id, record);
  }

  create(expected: ExpectedObject): SessionRecord {
    const record: SessionRecord = {
      id: newUploadId(),
      bytes: expected.bytes,
      name: expected.name,
      mime: expected.mime,
      received: 0,
      createdAt: Date.now(),
    };
    writeDurably(this.dataPath(record.id), '');
    this.writeRecord(record);
    this.sessions.set(record.id, record);
    return record;
  }

  get(id: string): SessionRecord | undefined {
    return isUploadId(id) ? this.sessions.get(id) : undefined;
  }

  /** Records that the session now holds `received` bytes; written before the caller answers. */
  commit(id: string, received: number): void {
    const record = this.sessions.get(id);
    if (!record) throw new Error(`No upload session ${id} to commit.`);
    const updated = { ...record, received };
    this.writeRecord(updated);
    this.sessions.set(id, updated);
  }

  dataPath(id: string): string {
    if (!isUploadId(id)) throw new Error('Refusing a file name made from an invalid upload id.');
    return join(this.dir, `${id}.bin`);
  }

  private recordPath(id: string): string {
    if (!isUploadId(id)) throw new Error('Refusing a file name made from an invalid upload id.');
    return join(this.dir, `${id}.json`);
  }

  private writeRecord(record: SessionRecord): void {
    const target = this.recordPath(record.id);
    const temporary = `${target}.tmp`;
    writeDurably(temporary, JSON.stringify(record));
    renameSync(temporary, target);
  }
}
