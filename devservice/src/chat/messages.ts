/**
 * Sending, reading, editing and deleting messages. Every change gives the message the
 * conversation's next revision (what sync cursors count) and returns the realtime deliveries
 * to publish once the caller's transaction has committed.
 */
import { nowIso, type Db } from '../db/database.js';
import { badRequest, conflict, forbidden, notFound, ok, type Result } from '../http/failure.js';
import type { Delivery } from '../realtime/bus.js';
import type { StorageSlot } from '../uploads/storageSlot.js';
import { conversationFor } from '../workspaces/places.js';
import { claimAttachments } from './attachments.js';
import { chatNameFor, conversationRow, visibleMembers, wireKind } from './audience.js';
import { messageById, messageRow, readMessages, type MessageRecord } from './records.js';
import { decodeCursor, encodeCursor } from './syncCursor.js';

export interface Changed<T> {
  value: T;
  deliveries: Delivery[];
}

export interface SendInput {
  id: string;
  body: string;
  reply_to: string | null;
  attachments: string[];
}

export const MESSAGE_NOT_FOUND = 'We could not find that message.';

/** Takes the conversation's next revision (and, for a new message, its next seq). */
function nextNumbers(db: Db, conversationId: string, withSeq: boolean): { seq: number; revision: number } {
  const row = db
    .prepare(
      `UPDATE conversations SET last_revision = last_revision + 1, last_seq = last_seq + ?
       WHERE id = ? RETURNING last_seq AS seq, last_revision AS revision`,
    )
    .get(withSeq ? 1 : 0, conversationId) as { seq: number; revision: number };
  return row;
}

function messageEvent(db: Db, type: 'message.created' | 'message.updated' | 'message.deleted', message: MessageRecord): Delivery {
  const conversation = conversationRow(db, message.conversation_id);
  const members = visibleMembers(db, conversation.id);
  const to = members.map((m) => m.user_id);
  if (type !== 'message.created') return { to, event: { type, message, conversation_id: conversation.id } };
  const project = db.prepare('SELECT short_id FROM projects WHERE id = ?').get(conversation.project_id) as { short_id: string };
  return {
    to,
    event: (userId) => ({
      type,
      message,
      kind: wireKind(conversation.kind),
      project_id: conversation.project_id,
      project_short_id: project.short_id,
      conversation_id: conversation.id,
      chat: chatNameFor(conversation, members, userId),
    }),
  };
}

/**
 * Sends a message. The client's id makes it idempotent: sending the same id again answers the
 * stored message and takes no second seq, so a retry after a lost answer never doubles it.
 */
export function sendMessage(
  db: Db,
  slot: StorageSlot,
  senderId: string,
  conversationId: string,
  input: SendInput,
): Result<Changed<{ message: MessageRecord; created: boolean }>> {
  const id = input.id.toLowerCase();
  const existing = messageRow(db, id);
  if (existing) {
    if (existing.conversation_id !== conversationId || existing.sender_id !== senderId) {
      return conflict('Another message already uses this id. Compose the message again.');
    }
    return ok({ value: { message: messageById(db, id)!, created: false }, deliveries: [] });
  }
  if (input.body.trim() === '' && input.attachments.length === 0) return badRequest('A message needs some text or a file.');
  const replyTo = input.reply_to?.toLowerCase() ?? null;
  if (replyTo !== null) {
    const target = messageRow(db, replyTo);
    if (!target || target.conversation_id !== conversationId) return badRequest('The message you reply to is not in this conversation.');
  }

  const { seq, revision } = nextNumbers(db, conversationId, true);
  db.prepare(
    `INSERT INTO messages (id, conversation_id, seq, revision, sender_id, body, reply_to, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(id, conversationId, seq, revision, senderId, input.body, replyTo, nowIso());
  const claimed = claimAttachments(db, slot, input.attachments.map((a) => a.toLowerCase()), { senderId, conversationId, messageId: id });
  if (!claimed.ok) return claimed;
  // Writing a message means having read everything up to it.
  db.prepare(
    `UPDATE conversation_members SET last_read_seq = MAX(last_read_seq, ?), delivered_seq = MAX(delivered_seq, ?)
     WHERE conversation_id = ? AND user_id = ?`,
  ).run(seq, seq, conversationId, senderId);
  const message = messageById(db, id)!;
  return ok({ value: { message, created: true }, deliveries: [messageEvent(db, 'message.created', message)] });
}

export interface PageQuery {
  limit: number;
  beforeSeq?: number;
  afterSeq?: number;
}

/**
 * One page of history, oldest first: the newest `limit` messages (before `beforeSeq` when
 * given), or the oldest `limit` after `afterSeq`. `has_more` says whether more lie beyond the
 * page in the direction of the request.
 */
export function messagePage(db: Db, conversationId: string, query: PageQuery): { messages: MessageRecord[]; has_more: boolean } {
  const params = { cid: conversationId, limit: query.limit + 1, before: query.beforeSeq ?? null, after: query.afterSeq ?? null };
  let rows: MessageRecord[];
  if (query.afterSeq !== undefined) {
    rows = readMessages(db, 'WHERE m.conversation_id = @cid AND m.seq > @after ORDER BY m.seq LIMIT @limit', params);
  } else {
    rows = readMessages(
      db,
      'WHERE m.conversation_id = @cid AND (@before IS NULL OR m.seq < @before) ORDER BY m.seq DESC LIMIT @limit',
      params,
    ).reverse();
  }
  const hasMore = rows.length > query.limit;
  if (hasMore) rows = query.afterSeq !== undefined ? rows.slice(0, query.limit) : rows.slice(1);
  return { messages: rows, has_more: hasMore };
}

/** At most this many changed messages per sync answer. */
export const SYNC_PAGE = 100;

export interface SyncAnswer {
  bootstrap: boolean;
  cursor: string;
  messages: MessageRecord[];
  has_more: boolean;
}

/**
 * Without a cursor: a bootstrap answer whose cursor marks "now"; the client then pages the
 * history with `after_seq`. With one: the messages created, edited or deleted since, in the
 * order they changed, and the cursor after the last of them.
 */
export function syncChanges(db: Db, conversationId: string, cursor: string | undefined): Result<SyncAnswer> {
  const conversation = conversationRow(db, conversationId);
  if (cursor === undefined) {
    return ok({ bootstrap: true, cursor: encodeCursor({ conversationId, revision: conversation.last_revision }), messages: [], has_more: false });
  }
  const point = decodeCursor(cursor);
  if (!point || point.conversationId !== conversationId || point.revision > conversation.last_revision) {
    return badRequest('This sync cursor is not valid for this conversation. Sync again without a cursor.');
  }
  let messages = readMessages(db, 'WHERE m.conversation_id = @cid AND m.revision > @since ORDER BY m.revision LIMIT @limit', {
    cid: conversationId,
    since: point.revision,
    limit: SYNC_PAGE + 1,
  });
  const hasMore = messages.length > SYNC_PAGE;
  if (hasMore) messages = messages.slice(0, SYNC_PAGE);
  const last = messages.length ? messageRow(db, messages[messages.length - 1]!.id)!.revision : point.revision;
  return ok({ bootstrap: false, cursor: encodeCursor({ conversationId, revision: last }), messages, has_more: hasMore });
}

/** The author's own message in a conversation the caller may still see. */
function ownMessage(db: Db, userId: string, messageId: string, verb: string): Result<MessageRecord> {
  const row = messageRow(db, messageId.toLowerCase());
  if (!row || !conversationFor(db, row.conversation_id, userId).ok) return notFound(MESSAGE_NOT_FOUND);
  if (row.sender_id !== userId) return forbidden(`You can only ${verb} your own messages.`);
  return ok(messageById(db, row.id)!);
}

/** Deletes the author's message. Deleting it again answers the deleted message and announces nothing. */
export function deleteMessage(db: Db, userId: string, messageId: string): Result<Changed<{ message: MessageRecord }>> {
  const own = ownMessage(db, userId, messageId, 'delete');
  if (!own.ok) return own;
  if (own.value.deleted_at !== null) return ok({ value: { message: own.value }, deliveries: [] });
  const { revision } = nextNumbers(db, own.value.conversation_id, false);
  db.prepare('UPDATE messages SET deleted_at = ?, revision = ? WHERE id = ?').run(nowIso(), revision, own.value.id);
  const message = messageById(db, own.value.id)!;
  return ok({ value: { message }, deliveries: [messageEvent(db, 'message.deleted', message)] });
}

/** Replaces the text of the author's message, which must not be deleted. */
export function editMessage(db: Db, userId: string, messageId: string, body: string): Result<Changed<{ message: MessageRecord }>> {
  const own = ownMessage(db, userId, messageId, 'edit');
  if (!own.ok) return own;
  if (own.value.deleted_at !== null) return conflict('This message was deleted and can no longer be edited.');
  if (body.trim() === '' && own.value.attachments.length === 0) return badRequest('A message needs some text or a file.');
  if (body === own.value.body) return ok({ value: { message: own.value }, deliveries: [] });
  const { revision } = nextNumbers(db, own.value.conversation_id, false);
  db.prepare('UPDATE messages SET body = ?, edited_at = ?, revision = ? WHERE id = ?').run(body, nowIso(), revision, own.value.id);
  const message = messageById(db, own.value.id)!;
  return ok({ value: { message }, deliveries: [messageEvent(db, 'message.updated', message)] });
}
