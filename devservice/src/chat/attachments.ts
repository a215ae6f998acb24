/**
 * Files sent with a message: each must be the sender's own upload for this conversation, held
 * complete by storage, and not yet sent with another message. Claiming marks them as attached
 * (and finished) inside the sending transaction.
 */
import { nowIso, type Db } from '../db/database.js';
import { conflict, failed, notFound, ok, type Result } from '../http/failure.js';
import type { StorageSlot } from '../uploads/storageSlot.js';

interface UploadRow {
  id: string;
  owner_id: string;
  context: string;
  conversation_id: string | null;
  name: string;
  bytes: number;
  object_id: string;
  message_id: string | null;
}

export function claimAttachments(
  db: Db,
  slot: StorageSlot,
  ids: readonly string[],
  where: { senderId: string; conversationId: string; messageId: string },
): Result<null> {
  if (ids.length === 0) return ok(null);
  if (!slot.storage) return failed(503, 'internal', slot.reason);
  const storage = slot.storage;
  const rows: UploadRow[] = [];
  for (const id of ids) {
    const row = db.prepare('SELECT * FROM attachments WHERE id = ?').get(id) as UploadRow | undefined;
    // Someone else's upload, or one for another conversation, is "not found" to this sender.
    if (!row || row.owner_id !== where.senderId || row.context !== 'conversation' || row.conversation_id !== where.conversationId) {
      return notFound('We could not find one of the attached files. Upload it again.');
    }
    if (row.message_id !== null) return conflict(`The file ${row.name} was already sent with another message.`);
    const stored = storage.object(row.object_id);
    if (!stored || !stored.complete || stored.received !== row.bytes) {
      return conflict(`The file ${row.name} has not finished uploading yet. Wait for the upload, then send again.`);
    }
    rows.push(row);
  }
  const now = nowIso();
  const attach = db.prepare('UPDATE attachments SET message_id = ?, finished_at = COALESCE(finished_at, ?) WHERE id = ?');
  for (const row of rows) attach.run(where.messageId, now, row.id);
  return ok(null);
}
