/** The message store worker's request and reply, shared by the worker and the page-side client. */
export type MessageStoreOp =
  /** Opens the databases ahead of the first read; needs no account. */
  | 'open'
  | 'read'
  | 'readBefore'
  | 'write'
  | 'remove'
  | 'clearAccount'
  | 'clearLists'
  | 'readList'
  | 'writeList'
  | 'sync'
  | 'discover';

export interface MessageStoreRequest {
  id: number;
  op: MessageStoreOp;
  /** Every operation but `open` names the account. */
  account?: string;
  cid?: string;
  messages?: unknown[];
  hasMore?: boolean;
  snapshot?: unknown;
  beforeSeq?: number;
  base?: string;
  token?: string | null;
  projects?: { key: string; scopes: string[] }[];
}

export interface MessageStoreReply {
  id: number;
  /** Null when the operation failed (or has no result). */
  result: unknown;
}
