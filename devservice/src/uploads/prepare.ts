/**
 * Preparing an upload: the attachment record plus a resumable storage session for the file and,
 * when the client announces one, for its thumbnail. Finishing checks that storage holds the
 * whole file before the attachment counts as there.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { conflict, failed, notFound, ok, type Result } from '../http/failure.js';
import type { StorageSlot } from './storageSlot.js';

export const MAX_UPLOAD_BYTES = 524_288_000;

const nullableInt = <Min extends number, Max extends number>(minimum: Min, maximum: Max) =>
  ({ anyOf: [{ type: 'integer', minimum, maximum }, { type: 'null' }] }) as const;

const fileFields = {
  // Control characters have no place in a file name shown to people.
  name: { type: 'string', minLength: 1, maxLength: 255, pattern: '^[^\\u0000-\\u001f\\u007f]+$' },
  mime: { type: 'string', maxLength: 255, pattern: "^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]*(;.*)?$" },
  bytes: { type: 'integer', minimum: 1, maximum: MAX_UPLOAD_BYTES },
} as const;

const mediaFields = {
  ...fileFields,
  width: nullableInt(1, 100_000),
  height: nullableInt(1, 100_000),
  duration_ms: nullableInt(0, 2_147_483_647),
  thumb_bytes: nullableInt(0, MAX_UPLOAD_BYTES),
} as const;

/** The request body of an upload with these fields; name, type and size are always required. */
const schemaOf = <Properties extends Record<string, unknown>>(properties: Properties) =>
  ({ type: 'object', required: ['name', 'mime', 'bytes'], additionalProperties: false, properties }) as const;

export const personalUploadBody = schemaOf(fileFields);
export const mediaUploadBody = schemaOf(mediaFields);
export const conversationUploadBody = schemaOf({
  ...mediaFields,
  voice: { type: 'boolean' },
  peaks: { type: 'array', maxItems: 4096, items: { type: 'number' } },
} as const);

export interface UploadFields {
  name: string;
  mime: string;
  bytes: number;
  width?: number | null;
  height?: number | null;
  duration_ms?: number | null;
  thumb_bytes?: number | null;
  voice?: boolean;
  peaks?: number[];
}

export interface UploadTarget {
  context: 'project' | 'conversation' | 'personal' | 'board';
  projectId: string | null;
  spaceId: string | null;
  conversationId: string | null;
  boardId: string | null;
}

export interface PreparedUpload {
  upload_url: string;
  thumb_upload_url?: string;
  attachment_id: string;
}

export function prepareUpload(db: Db, slot: StorageSlot, ownerId: string, target: UploadTarget, fields: UploadFields): Result<PreparedUpload> {
  if (!slot.storage) return failed(503, 'internal', slot.reason);
  const storage = slot.storage;
  const thumbBytes = fields.thumb_bytes ?? 0;
  return db.transaction((): Result<PreparedUpload> => {
    const file = storage.createSession({ bytes: fields.bytes, name: fields.name, mime: fields.mime });
    const thumb = thumbBytes > 0 ? storage.createSession({ bytes: thumbBytes, name: `${fields.name} (thumbnail).jpg`, mime: 'image/jpeg' }) : null;
    const id = randomUUID();
    db.prepare(
      `INSERT INTO attachments (id, owner_id, context, project_id, space_id, conversation_id, board_id, name, mime, bytes,
         width, height, duration_ms, voice, peaks, object_id, thumb_object_id, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      id, ownerId, target.context, target.projectId, target.spaceId, target.conversationId, target.boardId,
      fields.name, fields.mime, fields.bytes, fields.width ?? null, fields.height ?? null, fields.duration_ms ?? null,
      fields.voice ? 1 : 0, fields.peaks ? JSON.stringify(fields.peaks) : null, file.id, thumb?.id ?? null, nowIso(),
    );
    return ok({ upload_url: file.url, ...(thumb ? { thumb_upload_url: thumb.url } : {}), attachment_id: id });
  })();
}

interface AttachmentRow {
  id: string;
  owner_id: string;
  context: UploadTarget['context'];
  project_id: string | null;
  space_id: string | null;
  name: string;
  mime: string;
  bytes: number;
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  object_id: string;
  folder_id: string | null;
  modified_ms: number | null;
  created_at: string;
  finished_at: string | null;
}

export function fileRecord(row: AttachmentRow) {
  return {
    id: row.id,
    name: row.name,
    mime: row.mime,
    bytes: row.bytes,
    width: row.width,
    height: row.height,
    duration_ms: row.duration_ms,
    space_id: row.space_id,
    folder_id: row.folder_id,
    modified_ms: row.modified_ms,
    created_at: row.created_at,
    finished_at: row.finished_at,
  };
}

const UPLOAD_NOT_FOUND = 'We could not find that upload.';

/**
 * Marks the caller's upload as finished once storage holds all its announced bytes. A second
 * finish of a finished upload answers the same record, so a client may safely retry.
 */
export function finishUpload(
  db: Db,
  slot: StorageSlot,
  ownerId: string,
  where: { context: 'project' | 'personal'; projectId: string | null; attachmentId: string },
  extra: { folderId: string | null; modifiedMs: number | null },
): Result<{ file: ReturnType<typeof fileRecord> }> {
  if (!slot.storage) return failed(503, 'internal', slot.reason);
  const storage = slot.storage;
  return db.transaction((): Result<{ file: ReturnType<typeof fileRecord> }> => {
    const row = db.prepare('SELECT * FROM attachments WHERE id = ?').get(where.attachmentId) as AttachmentRow | undefined;
    // Someone else's upload is "not found" to the caller, like one that does not exist.
    if (!row || row.owner_id !== ownerId || row.context !== where.context || row.project_id !== where.projectId) {
      return notFound(UPLOAD_NOT_FOUND);
    }
    if (row.finished_at) return ok({ file: fileRecord(row) });
    const stored = storage.object(row.object_id);
    if (!stored || !stored.complete || stored.received !== row.bytes) {
      const got = stored?.received ?? 0;
      return conflict(`The file ${row.name} has not finished uploading yet (${got} of ${row.bytes} bytes arrived). Send the rest, then finish again.`);
    }
    const finishedAt = nowIso();
    db.prepare('UPDATE attachments SET finished_at = ?, folder_id = ?, modified_ms = ? WHERE id = ?').run(
      finishedAt, extra.folderId, extra.modifiedMs, row.id,
    );
    return ok({ file: fileRecord({ ...row, finished_at: finishedAt, folder_id: extra.folderId, modified_ms: extra.modifiedMs }) });
  })();
}
