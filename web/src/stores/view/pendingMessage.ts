/** A message composed on this device, before the service has stored it. */
import { PENDING_SEQ } from '../idb';
import type { Attachment, Message } from '../messageTypes';

export interface Author {
  /** The service user id (the account). */
  id: string;
  name: string | null;
  avatar_url: string | null;
}

export interface Draft {
  body: string;
  replyTo?: Message | null;
  /** The uploaded attachment records. */
  attachments?: Attachment[];
}

export const REPLY_PREVIEW_LENGTH = 140;

function replyPreview(replied: Message): string {
  const body = typeof replied.body === 'string' ? replied.body : '';
  if (body !== '') return body.slice(0, REPLY_PREVIEW_LENGTH);
  return Array.isArray(replied.attachments) && replied.attachments.length > 0 ? 'File' : '';
}

export function composePendingMessage(conversation: string, author: Author, draft: Draft, id: string, now: Date): Message {
  const reply = draft.replyTo ?? null;
  return {
    id,
    seq: PENDING_SEQ,
    conversation_id: conversation,
    author_id: author.id,
    author_name: author.name,
    author_avatar: author.avatar_url,
    body: draft.body,
    reply_to: reply ? reply.id : null,
    reply_body: reply ? replyPreview(reply) : null,
    reply_author: reply ? (reply.author_name ?? null) : null,
    reply_deleted: reply ? Boolean(reply.deleted_at) : null,
    created_at: now.toISOString(),
    edited_at: null,
    deleted_at: null,
    attachments: draft.attachments ?? [],
    author_kind: 'person',
    agent_face: null,
    agent_model: null,
    actions: [],
    reactions: [],
    status: 'sending',
  };
}
