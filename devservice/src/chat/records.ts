/**
 * Message records as clients receive them: the stored row with its author, the message it
 * answers and its attachments. A deleted message keeps its place (id, seq, author) but shows
 * neither its text nor its files, also where another message quotes it.
 */
import type { Db } from '../db/database.js';

export interface MessageRow {
  id: string;
  conversation_id: string;
  seq: number;
  revision: number;
  sender_id: string;
  body: string;
  reply_to: string | null;
  created_at: string;
  edited_at: string | null;
  deleted_at: string | null;
}

interface JoinedRow extends MessageRow {
  author_name: string;
  author_avatar: string | null;
  reply_id: string | null;
  reply_raw_body: string | null;
  reply_deleted_at: string | null;
  reply_author_name: string | null;
  reply_files: number | null;
}

export interface AttachmentRecord {
  id: string;
  kind: 'image' | 'video' | 'audio' | 'voice' | 'file';
  name: string;
  mime: string;
  bytes: number;
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  peaks: number[] | null;
  /** Downloads are not served by this devservice, so there is no address to give yet. */
  url: null;
  thumb_url: null;
  restricted: false;
}

export interface MessageRecord {
  id: string;
  seq: number;
  conversation_id: string;
  author_id: string;
  author_name: string;
  author_avatar: string | null;
  author_kind: 'person';
  agent_face: null;
  agent_model: null;
  body: string;
  reply_to: string | null;
  reply_body: string | null;
  reply_author: string | null;
  reply_deleted: boolean | null;
  created_at: string;
  edited_at: string | null;
  deleted_at: string | null;
  attachments: AttachmentRecord[];
  actions: never[];
  reactions: never[];
  pinned_at: null;
  notice: null;
}

/** How much of the answered message a reply quotes. */
const QUOTE_CHARS = 140;

/** The SELECT that every message read goes through; callers add WHERE, ORDER and LIMIT. */
export const MESSAGE_SELECT = `
  SELECT m.*, u.name AS author_name, u.avatar_url AS author_avatar,
         r.id AS reply_id, r.body AS reply_raw_body, r.deleted_at AS reply_deleted_at, ru.name AS reply_author_name,
         (SELECT COUNT(*) FROM attachments ra WHERE ra.message_id = r.id) AS reply_files
  FROM messages m
  JOIN users u ON u.id = m.sender_id
  LEFT JOIN messages r ON r.id = m.reply_to AND r.conversation_id = m.conversation_id
  LEFT JOIN users ru ON ru.id = r.sender_id`;

interface AttachmentRow {
  id: string;
  message_id: string;
  name: string;
  mime: string;
  bytes: number;
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  voice: number;
  peaks: string | null;
}

function kindOf(row: AttachmentRow): AttachmentRecord['kind'] {
  if (row.voice === 1) return 'voice';
  const top = row.mime.split('/')[0]!.toLowerCase();
  return top === 'image' || top === 'video' || top === 'audio' ? top : 'file';
}

function peaksOf(text: string | null): number[] | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every((n) => typeof n === 'number') ? value : null;
  } catch {
    return null;
  }
}

function attachmentRecord(row: AttachmentRow): AttachmentRecord {
  return {
    id: row.id,
    kind: kindOf(row),
    name: row.name,
    mime: row.mime,
    bytes: row.bytes,
    width: row.width,
    height: row.height,
    duration_ms: row.duration_ms,
    peaks: peaksOf(row.peaks),
    url: null,
    thumb_url: null,
    restricted: false,
  };
}

function attachmentsOf(db: Db, messageIds: string[]): Map<string, AttachmentRecord[]> {
  const byMessage = new Map<string, AttachmentRecord[]>();
  if (messageIds.length === 0) return byMessage;
  const rows = db
    .prepare('SELECT * FROM attachments WHERE message_id IN (SELECT value FROM json_each(?)) ORDER BY created_at, id')
    .all(JSON.stringify(messageIds)) as AttachmentRow[];
  for (const row of rows) {
    const list = byMessage.get(row.message_id) ?? [];
    list.push(attachmentRecord(row));
    byMessage.set(row.message_id, list);
  }
  return byMessage;
}

function quoteOf(row: JoinedRow): Pick<MessageRecord, 'reply_body' | 'reply_author' | 'reply_deleted'> {
  if (row.reply_to === null) return { reply_body: null, reply_author: null, reply_deleted: null };
  if (row.reply_id === null || row.reply_deleted_at !== null) return { reply_body: '', reply_author: row.reply_author_name, reply_deleted: true };
  const text = row.reply_raw_body ?? '';
  const body = text !== '' ? text.slice(0, QUOTE_CHARS) : (row.reply_files ?? 0) > 0 ? 'File' : '';
  return { reply_body: body, reply_author: row.reply_author_name, reply_deleted: false };
}

/** Records of the given rows (read through MESSAGE_SELECT), in the same order. */
export function messageRecords(db: Db, rows: readonly JoinedRow[]): MessageRecord[] {
  const files = attachmentsOf(db, rows.filter((r) => r.deleted_at === null).map((r) => r.id));
  return rows.map((row) => ({
    id: row.id,
    seq: row.seq,
    conversation_id: row.conversation_id,
    author_id: row.sender_id,
    author_name: row.author_name,
    author_avatar: row.author_avatar,
    author_kind: 'person',
    agent_face: null,
    agent_model: null,
    body: row.deleted_at === null ? row.body : '',
    reply_to: row.reply_to,
    ...quoteOf(row),
    created_at: row.created_at,
    edited_at: row.edited_at,
    deleted_at: row.deleted_at,
    attachments: row.deleted_at === null ? (files.get(row.id) ?? []) : [],
    actions: [],
    reactions: [],
    pinned_at: null,
    notice: null,
  }));
}

/** Messages read with a WHERE clause (and order/limit) appended to MESSAGE_SELECT. */
export function readMessages(db: Db, where: string, params: Record<string, unknown>): MessageRecord[] {
  const rows = db.prepare(`${MESSAGE_SELECT} ${where}`).all(params) as JoinedRow[];
  return messageRecords(db, rows);
}

export function messageById(db: Db, id: string): MessageRecord | null {
  return readMessages(db, 'WHERE m.id = @id', { id })[0] ?? null;
}

export function messageRow(db: Db, id: string): MessageRow | undefined {
  return db.prepare('SELECT * FROM messages WHERE id = ?').get(id) as MessageRow | undefined;
}
