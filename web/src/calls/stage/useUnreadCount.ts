/**
 * The meeting chat's unread count while the stage shows: read from the workspace's conversation
 * list, again shortly after realtime events that may change it, and when the page becomes visible.
 * Only the newest answer counts.
 */
import { useEffect, useState } from 'react';
import type { RealtimeValue } from '../../realtime/RealtimeProvider';
import type { ConversationApi } from '../../stores';

export const UNREAD_RELOAD_MS = 100;

type Subscribe = RealtimeValue['subscribe'];
type Event = Parameters<Parameters<Subscribe>[0]>[0];

const FOR_CONVERSATION = new Set(['message.created', 'message.deleted', 'read.updated']);

function conversationOf(event: Event): unknown {
  const record = event as unknown as Record<string, unknown>;
  const message = record.message as Record<string, unknown> | undefined;
  return record.conversation_id ?? message?.conversation_id;
}

export function reloadsUnread(event: Event, conversationId: string): boolean {
  if (event.type === 'connected') return true;
  return FOR_CONVERSATION.has(event.type) && conversationOf(event) === conversationId;
}

/** The unread count of one conversation in a list answer (0 when it is missing or unreadable). */
export function unreadIn(answer: unknown, conversationId: string): number {
  const list = Array.isArray(answer) ? answer : ((answer as { conversations?: unknown } | null)?.conversations ?? []);
  if (!Array.isArray(list)) return 0;
  const entry = list.find((c) => (c as { id?: unknown } | null)?.id === conversationId) as Record<string, unknown> | undefined;
  const count = entry?.unread ?? entry?.unread_count;
  return typeof count === 'number' && Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
}

export function useUnreadCount(input: { api: ConversationApi; project: string | null; conversationId: string | null; subscribe: Subscribe | null }): number {
  const { api, project, conversationId, subscribe } = input;
  const [unread, setUnread] = useState(0);
  useEffect(() => {
    if (!project || !conversationId) return;
    let newest = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const load = () => {
      const mine = ++newest;
      api.get<unknown>(`/projects/${encodeURIComponent(project)}/conversations`).then(
        (answer) => mine === newest && setUnread(unreadIn(answer, conversationId)),
        () => undefined,
      );
    };
    const soon = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(load, UNREAD_RELOAD_MS);
    };
    const onVisible = () => document.visibilityState === 'visible' && load();
    load();
    const stop = subscribe?.((event) => reloadsUnread(event, conversationId) && soon());
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      newest += 1;
      if (timer !== null) clearTimeout(timer);
      stop?.();
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [api, project, conversationId, subscribe]);
  return unread;
}
