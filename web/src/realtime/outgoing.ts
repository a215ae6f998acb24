/**
 * Messages the page sends on its own initiative: `refresh` when what the user may see changed
 * (so the service re-evaluates what this connection receives), and `typing`, held to one per
 * conversation every 3 seconds however fast the composer changes.
 */
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { browserTimers, type Timers } from './timers';

export const TYPING_EVERY_MS = 3_000;

/**
 * A text that changes exactly when the set of workspaces, their main-area access or their Space
 * ids change (not their names or unread counts).
 */
export function accessKey(workspaces: readonly WorkspaceSummary[]): string {
  return JSON.stringify(
    workspaces
      .map((w) => [w.id, w.main_access !== false, (w.sub_projects ?? []).map((s) => s.id).sort()] as const)
      .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)),
  );
}

/** `typing(conversationId)` for the composer: sends at most once per 3 s per conversation. */
export function typingNotice(send: (message: object) => void, timers: Timers = browserTimers) {
  const last = new Map<string, number>();
  return (conversationId: string): void => {
    const now = timers.now();
    const previous = last.get(conversationId);
    if (previous !== undefined && now - previous < TYPING_EVERY_MS) return;
    last.set(conversationId, now);
    send({ type: 'typing', conversation_id: conversationId });
  };
}
