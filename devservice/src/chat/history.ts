/**
 * Reads of a conversation's history that must see one state of the database: a page with the
 * members' read marks, and a sync answer. Each runs in one read transaction.
 */
import type { Db } from '../db/database.js';
import type { Result } from '../http/failure.js';
import { readMarks } from './marks.js';
import { messagePage, syncChanges, type PageQuery, type SyncAnswer } from './messages.js';
import type { MessageRecord } from './records.js';

export interface HistoryPage {
  messages: MessageRecord[];
  has_more: boolean;
  reads: { user_id: string; last_read_seq: number }[];
}

export function historyPage(db: Db, conversationId: string, query: PageQuery): HistoryPage {
  return db.transaction(() => ({ ...messagePage(db, conversationId, query), reads: readMarks(db, conversationId) }))();
}

export function syncAnswer(db: Db, conversationId: string, cursor: string | undefined): Result<SyncAnswer> {
  return db.transaction(() => syncChanges(db, conversationId, cursor))();
}
