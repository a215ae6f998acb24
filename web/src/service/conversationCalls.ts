/**
 * Starting conversations and changing a group's members. Each call answers an outcome rather
 * than throwing: the dialogs that make them show the service's own sentence when it refuses.
 */
import { servicePost } from './client';
import { segment } from './ids';
import { isAbort, isServiceError, UNREADABLE_ERROR_MESSAGE } from './serviceError';
import { timeoutSignal } from './timeouts';

/** How long starting a chat or adding people may take before the dialog says so. */
export const CHAT_CHANGE_TIMEOUT_MS = 20_000;
export const CHAT_CHANGE_TOO_SLOW = 'Moxlin took too long to answer. Try again.';

export type CallOutcome<T> = { ok: true; value: T } | { ok: false; message: string };

export interface StartConversationRequest {
  kind: 'direct' | 'group';
  name?: string;
  member_ids: string[];
}

export interface StartedConversation {
  id: string;
  /** False when the service answered with a direct message that already existed. */
  created: boolean;
}

function failureOf(error: unknown): { ok: false; message: string } {
  if (isServiceError(error)) return { ok: false, message: error.message };
  return { ok: false, message: isAbort(error) ? CHAT_CHANGE_TOO_SLOW : UNREADABLE_ERROR_MESSAGE };
}

/**
 * A Space scope for a request that creates something: a chat list may show every area ("all" or
 * no scope), but a new conversation lives in the main area unless a Space is named.
 */
export function creationScope(scope: string | null): string {
  return scope && scope !== 'all' && scope !== 'main' ? `?scope=${segment(scope)}` : '';
}

/**
 * Starts a direct message or a group in a workspace (its short id) and the Space of `scope`.
 * A direct message with someone the user already has one with answers that one.
 */
export async function startConversation(
  project: string,
  scope: string | null,
  request: StartConversationRequest,
): Promise<CallOutcome<StartedConversation>> {
  try {
    const answer = await servicePost<{ conversation?: { id?: unknown }; created?: unknown } | undefined>(
      `/projects/${segment(project)}/conversations${creationScope(scope)}`,
      request,
      { signal: timeoutSignal(CHAT_CHANGE_TIMEOUT_MS) },
    );
    const id = answer?.conversation?.id;
    if (typeof id !== 'string' || id === '') return { ok: false, message: UNREADABLE_ERROR_MESSAGE };
    return { ok: true, value: { id, created: answer?.created !== false } };
  } catch (error) {
    return failureOf(error);
  }
}

/** Adds people to a group chat. */
export async function addConversationMembers(conversationId: string, add: string[]): Promise<CallOutcome<void>> {
  try {
    await servicePost(`/conversations/${segment(conversationId)}/members`, { add }, { signal: timeoutSignal(CHAT_CHANGE_TIMEOUT_MS) });
    return { ok: true, value: undefined };
  } catch (error) {
    return failureOf(error);
  }
}
