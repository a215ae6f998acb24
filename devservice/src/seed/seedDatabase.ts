/**
 * Writes the seed into the service's database. Idempotent: every seeded row has a fixed id
 * derived from its seed key and is inserted only when missing, so a second run changes nothing
 * and keeps whatever people did with the data since.
 */
import { createHash } from 'node:crypto';
import type { Db } from '../db/database.js';
import { seedMeetings } from '../meetings/seedMeetings.js';
import { seedTaskRules, seedTasks } from '../tasks/seedTasks.js';
import { seedTime } from '../time/seedTime.js';
import { SEED_PEOPLE, SEED_WORKSPACES, seedEmail, seedUid, type SeedWorkspace } from './seedData.js';

/** A lower-case UUID (version 5 form) derived from a seed key. */
export function seedId(key: string): string {
  const hex = createHash('sha1').update(`moxlin-seed:${key}`).digest('hex');
  const variant = ((parseInt(hex[16]!, 16) & 0x3) | 0x8).toString(16);
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-5${hex.slice(13, 16)}-${variant}${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

const daysAgo = (days: number, minutes = 0): string => new Date(Date.now() - days * 86_400_000 + minutes * 60_000).toISOString();

export interface SeededPerson {
  key: string;
  id: string;
  uid: string;
  name: string;
  email: string;
}

function seedPeople(db: Db): Map<string, SeededPerson> {
  const people = new Map<string, SeededPerson>();
  for (const person of SEED_PEOPLE) {
    const uid = seedUid(person.key);
    db.prepare('INSERT OR IGNORE INTO users (id, uid, email, name, created_at) VALUES (?, ?, ?, ?, ?)').run(
      seedId(`user:${person.key}`), uid, seedEmail(person.key), person.name, daysAgo(40),
    );
    // Someone who signed in before the seed ran already has a record: keep its id.
    const { id } = db.prepare('SELECT id FROM users WHERE uid = ?').get(uid) as { id: string };
    people.set(person.key, { key: person.key, id, uid, name: person.name, email: seedEmail(person.key) });
  }
  return people;
}

function seedWorkspace(db: Db, w: SeedWorkspace, people: Map<string, SeededPerson>): void {
  const userId = (key: string) => people.get(key)!.id;
  const projectId = seedId(`project:${w.key}`);
  const spaceId = (key: string | null) => (key === null ? null : seedId(`space:${w.key}:${key}`));
  const insert = (sql: string, ...values: unknown[]) => db.prepare(`INSERT OR IGNORE INTO ${sql}`).run(...values);

  insert(
    'projects (id, short_id, name, created_by, created_at, deleted_at) VALUES (?, ?, ?, ?, ?, ?)',
    projectId, w.shortId, w.name, userId(w.members[0]!.person), daysAgo(35),
    w.deletedDaysAgo === undefined ? null : daysAgo(w.deletedDaysAgo),
  );
  w.spaces.forEach((s, position) =>
    insert('spaces (id, project_id, name, position, created_at) VALUES (?, ?, ?, ?, ?)', spaceId(s.key), projectId, s.name, position, daysAgo(34)),
  );
  for (const m of w.members) {
    insert(
      'project_members (project_id, user_id, role, main_access, joined_at) VALUES (?, ?, ?, ?, ?)',
      projectId, userId(m.person), m.role, m.spaces ? 0 : 1, daysAgo(30),
    );
    for (const s of m.spaces ?? []) insert('space_members (space_id, user_id) VALUES (?, ?)', spaceId(s), userId(m.person));
  }
  for (const c of w.conversations) {
    const conversationId = seedId(`conversation:${w.key}:${c.key}`);
    insert(
      'conversations (id, project_id, space_id, kind, name, last_seq, last_revision, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
      conversationId, projectId, spaceId(c.space), c.kind, c.name, c.messages.length, c.messages.length, daysAgo(30),
    );
    c.messages.forEach(([sender, body], index) =>
      insert(
        'messages (id, conversation_id, seq, revision, sender_id, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
        seedId(`message:${w.key}:${c.key}:${index + 1}`), conversationId, index + 1, index + 1, userId(sender), body, daysAgo(2, index * 7),
      ),
    );
    for (const member of c.members) {
      const read = c.readUpTo?.[member] ?? c.messages.length;
      insert(
        'conversation_members (conversation_id, user_id, last_read_seq, delivered_seq) VALUES (?, ?, ?, ?)',
        conversationId, userId(member), read, c.messages.length,
      );
    }
  }
  const taskSeed = {
    projectId,
    idOf: (kind: string, key: string) => seedId(`${kind}:${w.key}:${key}`),
    taskId: (key: string) => seedId(`task:${w.key}:${key}`),
    labelId: (name: string) => seedId(`label:${w.key}:${name}`),
    spaceOf: spaceId,
    userOf: userId,
  };
  seedTasks(db, taskSeed, w.labels ?? [], w.tasks);
  seedTaskRules(db, taskSeed, w.schedules ?? [], w.automations ?? []);
  seedTime(db, taskSeed, w.time ?? []);
  for (const b of w.boards) {
    insert(
      'boards (id, project_id, space_id, name, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      seedId(`board:${w.key}:${b.key}`), projectId, spaceId(b.space), b.name, userId(b.by), daysAgo(5),
    );
  }
}

export function seedDatabase(db: Db): SeededPerson[] {
  return db.transaction(() => {
    const people = seedPeople(db);
    for (const workspace of SEED_WORKSPACES) seedWorkspace(db, workspace, people);
    seedMeetings(db, { idOf: seedId, userOf: (key) => people.get(key)!.id });
    return [...people.values()];
  })();
}
