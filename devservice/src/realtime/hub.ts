/**
 * The signed-in realtime connections of one service: it hands each bus delivery to the sockets
 * of its recipients, keeps presence per workspace and announces arrivals and departures to the
 * workspace's members.
 */
import type { Db } from '../db/database.js';
import { eventFor, type Delivery, type EventBus, type RealtimeEvent, type SignOut } from './bus.js';
import { Presence } from './presence.js';

export interface Member {
  readonly userId: string;
  /** When the sign-in behind this connection's token happened, in seconds since the epoch. */
  readonly authTime: number;
  /** The live workspaces this connection may hear about; re-read on `refresh`. */
  workspaces: Set<string>;
  send(event: RealtimeEvent): void;
  /** Closes the connection because its sign-in ended. */
  end(reason: string): void;
}

export function workspacesOf(db: Db, userId: string): Set<string> {
  const rows = db
    .prepare('SELECT p.id FROM projects p JOIN project_members m ON m.project_id = p.id WHERE m.user_id = ? AND p.deleted_at IS NULL')
    .all(userId) as { id: string }[];
  return new Set(rows.map((r) => r.id));
}

function membersOf(db: Db, workspace: string): string[] {
  const rows = db
    .prepare('SELECT m.user_id FROM project_members m JOIN projects p ON p.id = m.project_id WHERE m.project_id = ? AND p.deleted_at IS NULL')
    .all(workspace) as { user_id: string }[];
  return rows.map((r) => r.user_id);
}

export class Hub {
  private readonly byUser = new Map<string, Set<Member>>();
  private readonly presence = new Presence();
  private readonly unsubscribe: () => void;
  private readonly unsubscribeSignOuts: () => void;

  constructor(
    private readonly db: Db,
    private readonly bus: EventBus,
  ) {
    this.unsubscribe = bus.subscribe((delivery) => this.deliver(delivery));
    this.unsubscribeSignOuts = bus.subscribeSignOuts((signOut) => this.endSignIns(signOut));
  }

  /** Signs a connection in; answers the online map of its workspaces (the `ready` message). */
  join(member: Member): Record<string, string[]> {
    const mine = this.byUser.get(member.userId) ?? new Set<Member>();
    mine.add(member);
    this.byUser.set(member.userId, mine);
    this.announce(member.userId, this.presence.add(member.userId, member.workspaces), true);
    return Object.fromEntries([...member.workspaces].map((w) => [w, this.presence.usersIn(w)]));
  }

  leave(member: Member): void {
    const mine = this.byUser.get(member.userId);
    if (!mine?.delete(member)) return;
    if (mine.size === 0) this.byUser.delete(member.userId);
    this.announce(member.userId, this.presence.remove(member.userId, member.workspaces), false);
  }

  /** Re-reads the connection's workspaces: presence where it gained or lost one. */
  refresh(member: Member): void {
    if (!this.byUser.get(member.userId)?.has(member)) return;
    const now = workspacesOf(this.db, member.userId);
    const gained = [...now].filter((w) => !member.workspaces.has(w));
    const lost = [...member.workspaces].filter((w) => !now.has(w));
    member.workspaces = now;
    this.announce(member.userId, this.presence.add(member.userId, gained), true);
    this.announce(member.userId, this.presence.remove(member.userId, lost), false);
    // The connection learns who is already online where it can now look.
    for (const workspace of gained) {
      for (const userId of this.presence.usersIn(workspace)) {
        if (userId !== member.userId) member.send({ type: 'presence', project_id: workspace, user_id: userId, online: true });
      }
    }
  }

  close(): void {
    this.unsubscribe();
    this.unsubscribeSignOuts();
    this.byUser.clear();
  }

  /** The sockets of sign-ins the user ended stop hearing anything at once: they are closed. */
  private endSignIns({ userId, at }: SignOut): void {
    // Token times have whole seconds, as in the REST check: a sign-in within the second of the
    // sign-out counts as before it.
    const ended = [...(this.byUser.get(userId) ?? [])].filter((member) => member.authTime * 1000 <= at);
    for (const member of ended) {
      this.leave(member);
      member.end('You signed out of this account. Sign in again.');
    }
  }

  private announce(userId: string, workspaces: readonly string[], online: boolean): void {
    for (const workspace of workspaces) {
      this.bus.publish({ to: membersOf(this.db, workspace), event: { type: 'presence', project_id: workspace, user_id: userId, online } });
    }
  }

  private deliver(delivery: Delivery): void {
    for (const userId of new Set(delivery.to)) {
      const members = this.byUser.get(userId);
      if (!members) continue;
      const event = eventFor(delivery, userId);
      for (const member of members) member.send(event);
    }
  }
}
