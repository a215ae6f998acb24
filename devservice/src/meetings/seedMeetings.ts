/**
 * The seed's meetings, so a fresh dev stack has a call to join: "Design review" in Northwind
 * Studio, set up by Ada, with Fay (of Harbor Research) invited from outside the workspace, and a
 * link anyone can join it with as a guest (`/meet/design-review`). The seed hands in how it
 * derives its fixed ids, so the meeting's id is the same on every machine.
 */
import type { Db } from '../db/database.js';
import { openLink } from './guests.js';
import { createMeeting } from './records.js';

/** The seeded meeting's guest link token: readable, since it only ever opens a dev stack's call. */
export const SEED_GUEST_TOKEN = 'design-review';

export interface MeetingSeedContext {
  /** The seed's fixed id for a key (`project:<workspace key>`, `meeting:<key>`). */
  idOf(key: string): string;
  userOf(personKey: string): string;
}

export function seedMeetings(db: Db, seed: MeetingSeedContext): void {
  const meetingId = createMeeting(db, {
    id: seed.idOf('meeting:design-review'),
    projectId: seed.idOf('project:northwind'),
    title: 'Design review',
    createdBy: seed.userOf('ada'),
    agenda: '- The new brand colours\n- Launch page layout\n- Next steps',
    invitees: [seed.userOf('fay')],
  });
  openLink(db, meetingId, seed.userOf('ada'), { id: seed.idOf('guest:design-review:open'), token: SEED_GUEST_TOKEN });
}
