/**
 * The people of a workspace area, for choosing whom to write to: the members who can see the
 * area, by the same rule that decides who may be in a conversation there, so the list never
 * offers someone a new conversation would refuse. Agents would be another kind of entry; this
 * service has none.
 */
import type { Db } from '../db/database.js';
import { memberSeesArea, type Membership, type Scope } from './access.js';

export interface PersonEntry {
  kind: 'person';
  user_id: string;
  name: string;
  avatar_url: string | null;
}

/** Everyone who can see the area, the caller too, by name. */
export function peopleOfArea(db: Db, membership: Membership, area: Scope): PersonEntry[] {
  const spaceId = area.kind === 'space' ? area.id : null;
  const members = db
    .prepare(
      `SELECT u.id, u.name, u.avatar_url FROM project_members pm JOIN users u ON u.id = pm.user_id
       WHERE pm.project_id = ? ORDER BY u.name COLLATE NOCASE, u.id`,
    )
    .all(membership.project.id) as { id: string; name: string; avatar_url: string | null }[];
  return members
    .filter((m) => memberSeesArea(db, membership.project, m.id, spaceId))
    .map((m) => ({ kind: 'person', user_id: m.id, name: m.name, avatar_url: m.avatar_url }));
}
