/** Message records for store tests. */
import type { Message } from '../messageTypes';

export function message(cid: string, seq: number, extra: Partial<Message> = {}): Message {
  return {
    id: `m-${cid}-${seq}`,
    seq,
    conversation_id: cid,
    author_id: 'other-user',
    body: `message ${seq}`,
    created_at: new Date(Date.UTC(2025, 0, 1) + (seq % 1e6) * 1000).toISOString(),
    attachments: [],
    ...extra,
  };
}

export const range = (from: number, to: number): number[] => Array.from({ length: to - from + 1 }, (_, i) => from + i);
