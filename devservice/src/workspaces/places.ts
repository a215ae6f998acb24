/**
 * Things inside a workspace that requests name by id (conversations, boards), found only for
 * people who may see them: anyone else gets "not found", so ids of other teams reveal nothing.
 */
import type { Db } from '../db/database.js';
import { notFound, ok, type Result } from '../http/failure.js';
import { canSeeArea, findProject, membershipIn, type Membership } from './access.js';
import { isUuid } from './refs.js';

export interface Place {
  id: string;
  projectId: string;
  spaceId: string | null;
  membership: Membership;
}

function placeIn(db: Db, table: 'conversations' | 'boards', id: string, userId: string): Place | null {
  if (!isUuid(id)) return null;
  const row = db.prepare(`SELECT id, project_id, space_id FROM ${table} WHERE id = ?`).get(id.toLowerCase()) as
    | { id: string; project_id: string; space_id: string | null }
    | undefined;
  if (!row) return null;
  const project = findProject(db, row.project_id);
  if (!project || project.deleted_at) return null;
  const membership = membershipIn(db, project, userId);
  if (!membership || !canSeeArea(membership, row.space_id)) return null;
  return { id: row.id, projectId: row.project_id, spaceId: row.space_id, membership };
}

export function conversationFor(db: Db, id: string, userId: string): Result<Place> {
  const place = placeIn(db, 'conversations', id, userId);
  const member =
    place && db.prepare('SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?').get(place.id, userId);
  return place && member ? ok(place) : notFound('We could not find that conversation.');
}

export function boardFor(db: Db, id: string, userId: string): Result<Place> {
  const place = placeIn(db, 'boards', id, userId);
  return place ? ok(place) : notFound('We could not find that board.');
}
