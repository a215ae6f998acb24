/**
 * Delivery and read marks of conversation members, and the receipts an author asks for. Marks
 * only move forward and never past the conversation's last message, so a client cannot mark
 * messages read that do not exist yet.
 */
import type { Db } from '../db/database.js';
import type { Delivery } from '../realtime/bus.js';
import { conversationRow, visibleMembers } from './audience.js';
import type { Changed } from './messages.js';

type Mark = 'delivered_seq' | 'last_read_seq';

function raiseMark(db: Db, conversationId: string, userId: string, mark: Mark, wanted: number): { before: number; after: number } {
  const { last_seq } = conversationRow(db, conversationId);
  const target = Math.min(wanted, last_seq);
  const before = (db.prepare(`SELECT ${mark} AS n FROM conversation_members WHERE conversation_id = ? AND user_id = ?`).get(conversationId, userId) as { n: number }).n;
  const after = Math.max(before, target);
  if (after !== before) db.prepare(`UPDATE conversation_members SET ${mark} = ? WHERE conversation_id = ? AND user_id = ?`).run(after, conversationId, userId);
  return { before, after };
}

const audience = (db: Db, conversationId: string) => visibleMembers(db, conversationId).map((m) => m.user_id);

export function markDelivered(db: Db, conversationId: string, userId: string, seq: number): Changed<{ delivered_seq: number }> {
  const { before, after } = raiseMark(db, conversationId, userId, 'delivered_seq', seq);
  const deliveries: Delivery[] =
    after > before
      ? [{ to: audience(db, conversationId), event: { type: 'delivered.updated', conversation_id: conversationId, user_id: userId, delivered_seq: after } }]
      : [];
  return { value: { delivered_seq: after }, deliveries };
}

/** Reading implies delivery: the delivered mark follows the read mark up. */
export function markRead(db: Db, conversationId: string, userId: string, seq: number): Changed<{ last_read_seq: number }> {
  const { before, after } = raiseMark(db, conversationId, userId, 'last_read_seq', seq);
  const delivered = raiseMark(db, conversationId, userId, 'delivered_seq', after);
  const deliveries: Delivery[] = [];
  const to = audience(db, conversationId);
  if (after > before) deliveries.push({ to, event: { type: 'read.updated', conversation_id: conversationId, user_id: userId, last_read_seq: after } });
  if (delivered.after > delivered.before) {
    deliveries.push({ to, event: { type: 'delivered.updated', conversation_id: conversationId, user_id: userId, delivered_seq: delivered.after } });
  }
  return { value: { last_read_seq: after }, deliveries };
}

/** The read marks shown with a page of messages. */
export function readMarks(db: Db, conversationId: string): { user_id: string; last_read_seq: number }[] {
  return visibleMembers(db, conversationId).map((m) => ({ user_id: m.user_id, last_read_seq: m.last_read_seq }));
}

export interface Receipt {
  id: string;
  delivered_to: string[];
  read_by: string[];
}

/** For each named message of this conversation: which other members got it and read it. */
export function receiptsOf(db: Db, conversationId: string, messageIds: readonly string[]): Receipt[] {
  const members = visibleMembers(db, conversationId);
  const rows = db
    .prepare(
      `SELECT id, seq, sender_id FROM messages
       WHERE conversation_id = ? AND id IN (SELECT value FROM json_each(?)) ORDER BY seq`,
    )
    .all(conversationId, JSON.stringify(messageIds.map((id) => id.toLowerCase()))) as { id: string; seq: number; sender_id: string }[];
  return rows.map((row) => {
    const others = members.filter((m) => m.user_id !== row.sender_id);
    return {
      id: row.id,
      delivered_to: others.filter((m) => m.delivered_seq >= row.seq).map((m) => m.user_id),
      read_by: others.filter((m) => m.last_read_seq >= row.seq).map((m) => m.user_id),
    };
  });
}
