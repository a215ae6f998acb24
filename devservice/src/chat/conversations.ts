/**
 * Conversation lists of a workspace area, new group and direct conversations, and group
 * membership changes. A conversation lives in the main area or in one Space; only people who
 * can see that area can be in it.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../db/database.js';
import { badRequest, conflict, forbidden, ok, type Result } from '../http/failure.js';
import type { Delivery } from '../realtime/bus.js';
import { canSeeArea, memberSeesArea, type Membership, type Scope } from '../workspaces/access.js';
import { chatNameFor, conversationRow, visibleMembers, wireKind, type ConversationRow } from './audience.js';
import type { Changed } from './messages.js';
import { readMessages, type MessageRecord } from './records.js';

export interface ConversationRecord {
  id: string;
  project_id: string;
  project_short_id: string;
  space_id: string | null;
  kind: 'project' | 'group' | 'direct';
  name: string;
  members: { id: string; name: string; avatar_url: string | null }[];
  last_seq: number;
  last_read_seq: number;
  unread_count: number;
  last_message: MessageRecord | null;
  created_at: string;
}

export function conversationRecord(db: Db, conversation: ConversationRow, viewerId: string): ConversationRecord {
  const members = visibleMembers(db, conversation.id);
  const mine = members.find((m) => m.user_id === viewerId);
  const lastRead = mine?.last_read_seq ?? 0;
  const unread = (
    db
      .prepare(
        `SELECT COUNT(*) AS n FROM messages WHERE conversation_id = ? AND seq > ? AND sender_id <> ? AND deleted_at IS NULL`,
      )
      .get(conversation.id, lastRead, viewerId) as { n: number }
  ).n;
  const project = db.prepare('SELECT short_id FROM projects WHERE id = ?').get(conversation.project_id) as { short_id: string };
  const last = readMessages(db, 'WHERE m.conversation_id = @cid ORDER BY m.seq DESC LIMIT 1', { cid: conversation.id })[0] ?? null;
  return {
    id: conversation.id,
    project_id: conversation.project_id,
    project_short_id: project.short_id,
    space_id: conversation.space_id,
    kind: wireKind(conversation.kind),
    name: chatNameFor(conversation, members, viewerId),
    members: members.map((m) => ({ id: m.user_id, name: m.name, avatar_url: m.avatar_url })),
    last_seq: conversation.last_seq,
    last_read_seq: lastRead,
    unread_count: unread,
    last_message: last,
    created_at: conversation.created_at,
  };
}

/** The area of a list: `all` (whatever the member can see), `main`, or one Space. */
export type ListArea = { kind: 'all' } | Scope;

/** The member's conversations in an area, most recently active first. */
export function listConversations(db: Db, membership: Membership, userId: string, area: ListArea): ConversationRecord[] {
  const rows = db
    .prepare(
      `SELECT c.* FROM conversations c
       JOIN conversation_members cm ON cm.conversation_id = c.id AND cm.user_id = ?
       WHERE c.project_id = ?
       ORDER BY COALESCE((SELECT MAX(created_at) FROM messages WHERE conversation_id = c.id), c.created_at) DESC, c.id`,
    )
    .all(userId, membership.project.id) as ConversationRow[];
  return rows
    .filter((c) => canSeeArea(membership, c.space_id))
    .filter((c) => (area.kind === 'all' ? true : area.kind === 'main' ? c.space_id === null : c.space_id === area.id))
    .map((c) => conversationRecord(db, c, userId));
}

function createdDeliveries(db: Db, conversation: ConversationRow, shortId: string): Delivery[] {
  const event = { type: 'conversation.created', conversation_id: conversation.id, project_id: conversation.project_id, project_short_id: shortId, kind: wireKind(conversation.kind) };
  return [{ to: visibleMembers(db, conversation.id).map((m) => m.user_id), event }];
}

/** Checks that every named person is a member of the workspace who can see the area. */
function peopleInArea(db: Db, membership: Membership, spaceId: string | null, ids: readonly string[]): Result<string[]> {
  const people = [...new Set(ids.map((id) => id.toLowerCase()))];
  for (const id of people) {
    if (!memberSeesArea(db, membership.project, id, spaceId)) return badRequest('Everyone in a chat must be a member of this workspace who can see its area.');
  }
  return ok(people);
}

export interface NewConversation {
  kind: 'group' | 'direct';
  name?: string;
  member_ids: string[];
}

/**
 * A new group, or the direct conversation between two people in an area (an existing one is
 * answered again rather than doubled).
 */
export function createConversation(
  db: Db,
  membership: Membership,
  creatorId: string,
  area: Scope,
  input: NewConversation,
): Result<Changed<{ conversation: ConversationRecord; created: boolean }>> {
  const spaceId = area.kind === 'space' ? area.id : null;
  const people = peopleInArea(db, membership, spaceId, input.member_ids);
  if (!people.ok) return people;
  const others = people.value.filter((id) => id !== creatorId);
  let name: string | null = null;
  if (input.kind === 'direct') {
    if (others.length !== 1) return badRequest('A direct conversation is between you and one other person.');
    const existing = db
      .prepare(
        `SELECT c.* FROM conversations c
         WHERE c.project_id = ? AND c.kind = 'direct' AND c.space_id IS ?
           AND (SELECT COUNT(*) FROM conversation_members m WHERE m.conversation_id = c.id) = 2
           AND EXISTS (SELECT 1 FROM conversation_members m WHERE m.conversation_id = c.id AND m.user_id = ?)
           AND EXISTS (SELECT 1 FROM conversation_members m WHERE m.conversation_id = c.id AND m.user_id = ?)`,
      )
      .get(membership.project.id, spaceId, creatorId, others[0]) as ConversationRow | undefined;
    if (existing) return ok({ value: { conversation: conversationRecord(db, existing, creatorId), created: false }, deliveries: [] });
  } else {
    name = input.name?.trim() ?? '';
    if (name === '') return badRequest('A group chat needs a name.');
  }
  const id = randomUUID();
  db.prepare('INSERT INTO conversations (id, project_id, space_id, kind, name, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    id, membership.project.id, spaceId, input.kind, name, nowIso(),
  );
  const join = db.prepare('INSERT INTO conversation_members (conversation_id, user_id) VALUES (?, ?)');
  for (const person of [creatorId, ...others]) join.run(id, person);
  const conversation = conversationRow(db, id);
  return ok({
    value: { conversation: conversationRecord(db, conversation, creatorId), created: true },
    deliveries: createdDeliveries(db, conversation, membership.project.short_id),
  });
}

export interface MemberChange {
  add?: string[];
  remove?: string[];
}

/**
 * Adds people to a group chat or removes them. Any member may add people and leave; removing
 * someone else takes a workspace owner or admin. Everyone who was or is in the chat hears of it.
 */
export function changeMembers(
  db: Db,
  membership: Membership,
  userId: string,
  conversationId: string,
  change: MemberChange,
): Result<Changed<{ conversation: ConversationRecord | null }>> {
  const conversation = conversationRow(db, conversationId);
  if (conversation.kind !== 'group') return conflict('Only the members of a group chat can be changed.');
  const added = peopleInArea(db, membership, conversation.space_id, change.add ?? []);
  if (!added.ok) return added;
  const removed = [...new Set((change.remove ?? []).map((id) => id.toLowerCase()))];
  const manager = membership.role === 'owner' || membership.role === 'admin';
  if (!manager && removed.some((id) => id !== userId)) return forbidden('Only a workspace owner or admin can remove other people from a chat.');

  const before = visibleMembers(db, conversationId).map((m) => m.user_id);
  const join = db.prepare(
    `INSERT OR IGNORE INTO conversation_members (conversation_id, user_id, last_read_seq, delivered_seq) VALUES (?, ?, 0, 0)`,
  );
  for (const person of added.value) join.run(conversationId, person);
  const leave = db.prepare('DELETE FROM conversation_members WHERE conversation_id = ? AND user_id = ?');
  for (const person of removed) leave.run(conversationId, person);
  const after = visibleMembers(db, conversationId).map((m) => m.user_id);

  const changed = before.length !== after.length || before.some((id) => !after.includes(id));
  const deliveries: Delivery[] = changed
    ? [{ to: [...new Set([...before, ...after])], event: { type: 'conversation.members', conversation_id: conversationId } }]
    : [];
  const stillIn = after.includes(userId);
  return ok({ value: { conversation: stillIn ? conversationRecord(db, conversation, userId) : null }, deliveries });
}
