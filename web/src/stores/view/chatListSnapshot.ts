/**
 * A chat list view's data: the stored snapshot at once, then the service's answer, which is
 * stored in its place. An answer saying the user lost access clears the account's stored messages.
 */
import { segment } from '../../service/ids';
import { isServiceError } from '../../service/serviceError';
import { MESSAGE_PAGE_TIMEOUT_MS, timeoutSignal } from '../../service/timeouts';
import { keyText } from '../idb';
import type { MessageStore } from '../messages/messageStoreClient';
import type { ConversationApi } from './conversationApi';

export const CHATS_REFRESH_FAILED = 'Could not refresh chats.';

export interface ChatListRequest {
  account: string;
  /** The workspace reference. */
  project: string;
  scope?: string | null;
  selected?: string | null;
}

export type ChatListOutcome = { ok: true; snapshot: unknown } | { ok: false; status: number; error: string };

/** The key of a view's snapshot: the JSON text of [account, project, scope, selected]. */
export const chatListViewKey = (r: ChatListRequest): string => keyText(r.account, r.project, r.scope ?? null, r.selected ?? null);

function chatListPath(r: ChatListRequest): string {
  let path = `/projects/${segment(r.project)}/conversations?section=chats`;
  if (r.selected) path += `&selected=${segment(r.selected)}`;
  if (r.scope) path += `&scope=${segment(r.scope)}`;
  return path;
}

/**
 * Shows the stored snapshot through `show` (when there is one and `isCurrent` still holds), then
 * asks the service; its answer is shown and stored.
 */
export async function loadChatList(
  request: ChatListRequest,
  deps: { store: Pick<MessageStore, 'readList' | 'writeList' | 'clearAccount'>; api: ConversationApi; show(snapshot: unknown): void; isCurrent(): boolean },
): Promise<ChatListOutcome> {
  const viewKey = chatListViewKey(request);
  const answer = deps.api.get<unknown>(chatListPath(request), { signal: timeoutSignal(MESSAGE_PAGE_TIMEOUT_MS) });
  // Awaited below, after the stored snapshot; a failure that comes first must not count as unhandled.
  answer.catch(() => undefined);
  const stored = await deps.store.readList(request.account, viewKey).catch(() => null);
  if (stored && deps.isCurrent()) deps.show(stored.snapshot);
  try {
    const snapshot = await answer;
    if (!deps.isCurrent()) return { ok: true, snapshot };
    deps.show(snapshot);
    await deps.store.writeList(request.account, viewKey, snapshot);
    return { ok: true, snapshot };
  } catch (error) {
    const status = isServiceError(error) ? error.status : 0;
    if (status === 401 || status === 403 || status === 404) await deps.store.clearAccount(request.account).catch(() => undefined);
    const message = status === 0 || !(error instanceof Error) || !error.message ? CHATS_REFRESH_FAILED : error.message;
    return { ok: false, status, error: message };
  }
}
