/**
 * Who is typing in the open conversation: a `typing` event shows its user for 5 seconds unless
 * that user posted in the last 1.5 seconds (the event was for the message that just arrived);
 * a message from the user ends it at once. Expired entries are swept every second by the caller.
 */
export const TYPING_SHOWN_MS = 5_000;
export const POSTED_GRACE_MS = 1_500;
export const TYPING_SWEEP_MS = 1_000;

export interface Typist {
  userId: string;
  name: string;
  doing: string | null;
  until: number;
}

export class TypingTracker {
  private typists = new Map<string, Typist>();
  private lastPost = new Map<string, number>();

  constructor(private readonly me: string) {}

  /** A `typing` event of this conversation; true when the shown list changed. */
  typing(event: Record<string, unknown>, now: number): boolean {
    const userId = event.user_id;
    if (typeof userId !== 'string' || userId === this.me) return false;
    const posted = this.lastPost.get(userId);
    if (posted !== undefined && now - posted < POSTED_GRACE_MS) return false;
    const name = typeof event.name === 'string' && event.name.trim() !== '' ? event.name : 'Someone';
    const doing = typeof event.doing === 'string' && event.doing.trim() !== '' ? event.doing : null;
    this.typists.set(userId, { userId, name, doing, until: now + TYPING_SHOWN_MS });
    return true;
  }

  /** A message by `userId` arrived; true when the shown list changed. */
  posted(userId: string, now: number): boolean {
    this.lastPost.set(userId, now);
    return this.typists.delete(userId);
  }

  /** Drops the expired entries; true when the shown list changed. */
  sweep(now: number): boolean {
    let changed = false;
    for (const [id, typist] of this.typists) {
      if (typist.until <= now) {
        this.typists.delete(id);
        changed = true;
      }
    }
    return changed;
  }

  list(): Typist[] {
    return [...this.typists.values()];
  }
}

/** "Ben is typing…", "Ben and Cleo are typing…", "Several people are typing…". */
export function typingLine(typists: readonly Typist[]): string {
  const first = (t: Typist) => t.name.split(' ')[0] || t.name;
  if (typists.length === 0) return '';
  if (typists.length === 1) {
    const [only] = typists as [Typist];
    return only.doing ? `${first(only)} is ${only.doing}…` : `${first(only)} is typing…`;
  }
  if (typists.length === 2) return `${first(typists[0]!)} and ${first(typists[1]!)} are typing…`;
  return 'Several people are typing…';
}
