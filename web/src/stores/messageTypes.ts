/** The message record as the service returns it and as the local stores keep it. */
import { PENDING_SEQ } from './idb';

export interface Attachment {
  id: string;
  kind?: string;
  name?: string;
  mime?: string;
  bytes?: number;
  width?: number | null;
  height?: number | null;
  duration_ms?: number | null;
  peaks?: number[] | null;
  url?: string | null;
  thumb_url?: string | null;
  restricted?: boolean;
  [field: string]: unknown;
}

export interface Reaction {
  emoji: string;
  users: { id: string; name: string }[];
}

export type PendingStatus = 'sending' | 'failed';

export interface Message {
  id: string;
  seq: number;
  conversation_id: string;
  author_id: string;
  author_name?: string | null;
  author_avatar?: string | null;
  author_kind?: 'person' | 'agent';
  agent_face?: string | null;
  agent_model?: string | null;
  body: string;
  reply_to?: string | null;
  reply_body?: string | null;
  reply_author?: string | null;
  reply_deleted?: boolean | null;
  created_at: string;
  edited_at?: string | null;
  deleted_at?: string | null;
  attachments?: Attachment[];
  actions?: unknown[];
  reactions?: Reaction[];
  pinned_at?: string | null;
  notice?: unknown;
  /** Only on messages still pending on this device. */
  status?: PendingStatus;
  [field: string]: unknown;
}

export const isPending = (message: Message): boolean => 'status' in message && message.status !== undefined;

/** A seq the service gave: a safe integer below the pending marker. */
export const hasRealSeq = (message: Message): boolean => Number.isSafeInteger(message.seq) && message.seq < PENDING_SEQ;

/** Attachments marked restricted are never kept on the device. */
export function withoutRestricted(message: Message): Message {
  if (!Array.isArray(message.attachments) || !message.attachments.some((a) => a?.restricted)) return message;
  return { ...message, attachments: message.attachments.filter((a) => !a?.restricted) };
}

/** A value from outside (a worker request, a service answer) that looks like a message record. */
export function isMessageLike(value: unknown): value is Message {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return false;
  const record = value as Record<string, unknown>;
  return typeof record.id === 'string' && typeof record.conversation_id === 'string';
}
