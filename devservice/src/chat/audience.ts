/**
 * Who may see a conversation right now: its members who are still members of its live workspace
 * and can see the area it lives in (the main area, or one of their Spaces). Events and receipts
 * go to these people only.
 */
import type { Db } from '../db/database.js';

export interface ConversationRow {
  id: string;
  project_id: string;
  space_id: string | null;
  kind: 'team' | 'group' | 'direct';
  name: string | null;
  last_seq: number;
  last_revision: number;
  created_at: string;
}

export interface MemberMark {
  user_id: string;
  name: string;
  avatar_url: string | null;
  last_read_seq: number;
  delivered_seq: number;
}

export function conversationRow(db: Db, id: string): ConversationRow {
  const row = db.prepare('SELECT * FROM conversations WHERE id = ?').get(id) as ConversationRow | undefined;
  if (!row) throw new Error(`Conversation ${id} vanished inside its own transaction.`);
  return row;
}

/** The members who may see the conversation, with their read and delivery marks. */
export function visibleMembers(db: Db, conversationId: string): MemberMark[] {
  return db
    .prepare(
      `SELECT cm.user_id, u.name, u.avatar_url, cm.last_read_seq, cm.delivered_seq
       FROM conversation_members cm
       JOIN users u ON u.id = cm.user_id
       JOIN conversations c ON c.id = cm.conversation_id
       JOIN projects p ON p.id = c.project_id AND p.deleted_at IS NULL
       JOIN project_members pm ON pm.project_id = c.project_id AND pm.user_id = cm.user_id
       WHERE cm.conversation_id = ?
         AND (pm.main_access = 1 OR c.space_id IN (SELECT space_id FROM space_members sm WHERE sm.user_id = cm.user_id))
       ORDER BY u.name COLLATE NOCASE, cm.user_id`,
    )
    .all(conversationId) as MemberMark[];
}

export const audienceOf = (db: Db, conversationId: string): string[] => visibleMembers(db, conversationId).map((m) => m.user_id);

/** The wire name of a conversation's kind: team chats are the workspace's (`project`) chat. */
export const wireKind = (kind: ConversationRow['kind']): 'project' | 'group' | 'direct' => (kind === 'team' ? 'project' : kind);

/** The name a member sees: its own name, or for a direct conversation the other person's. */
export function chatNameFor(conversation: ConversationRow, members: readonly MemberMark[], viewerId: string): string {
  if (conversation.kind !== 'direct') return conversation.name ?? 'Chat';
  const other = members.find((m) => m.user_id !== viewerId);
  return other?.name ?? conversation.name ?? 'Direct message';
}
