/**
 * The rooms that exist, kept in a small JSON file so that a restarted media room still knows the
 * rooms the service created (clients rejoin them after the restart). Joining a room that was never
 * created is refused, as a LiveKit server without room auto-creation refuses it.
 */
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { newSid } from './ids.js';
import type { RoomRecord } from './room.js';

export interface RoomOptions {
  emptyTimeout?: number;
  maxParticipants?: number;
  metadata?: string;
}

export class RoomRecords {
  private readonly records = new Map<string, RoomRecord>();

  /** `file` null keeps the records in memory only. */
  constructor(private readonly file: string | null) {
    if (!file) return;
    try {
      const saved = JSON.parse(readFileSync(file, 'utf8')) as RoomRecord[];
      for (const record of saved) if (record && typeof record.name === 'string' && typeof record.sid === 'string') this.records.set(record.name, record);
    } catch {
      // No file yet, or an unreadable one: start without rooms (the service creates them again).
    }
  }

  get(name: string): RoomRecord | undefined {
    return this.records.get(name);
  }

  all(): RoomRecord[] {
    return [...this.records.values()];
  }

  /** Creates the room, or returns it unchanged when it exists (CreateRoom is idempotent). */
  ensure(name: string, options: RoomOptions = {}): RoomRecord {
    const existing = this.records.get(name);
    if (existing) return existing;
    const record: RoomRecord = {
      name,
      sid: newSid('RM'),
      createdAt: Date.now(),
      metadata: options.metadata ?? '',
      emptyTimeout: options.emptyTimeout ?? 300,
      maxParticipants: options.maxParticipants ?? 0,
    };
    this.records.set(name, record);
    this.save();
    return record;
  }

  update(name: string, change: Partial<Pick<RoomRecord, 'metadata'>>): RoomRecord | undefined {
    const record = this.records.get(name);
    if (!record) return undefined;
    Object.assign(record, change);
    this.save();
    return record;
  }

  delete(name: string): boolean {
    const gone = this.records.delete(name);
    if (gone) this.save();
    return gone;
  }

  private save(): void {
    if (!this.file) return;
    mkdirSync(dirname(this.file), { recursive: true });
    const temporary = `${this.file}.tmp`;
    writeFileSync(temporary, JSON.stringify(this.all()));
    renameSync(temporary, this.file);
  }
}
