/** Where each member's read mark sits in the shown list. */
import { hasRealSeq, type Message } from '../stores';

export interface ReadMarkLike {
  user_id: string;
  last_read_seq: number;
}

/**
 * For each message id, the other members whose read mark stops there: the last shown message
 * with a real seq at or below their mark. The user's own mark and marks below every shown
 * message are left out.
 */
export function readersAt(messages: readonly Message[], reads: readonly ReadMarkLike[], me: string): Map<string, string[]> {
  const placed = new Map<string, string[]>();
  const delivered = messages.filter(hasRealSeq);
  for (const mark of reads) {
    if (mark.user_id === me) continue;
    let at: Message | null = null;
    for (const message of delivered) {
      if (message.seq <= mark.last_read_seq) at = message;
      else break;
    }
    if (at) placed.set(at.id, [...(placed.get(at.id) ?? []), mark.user_id]);
  }
  return placed;
}
