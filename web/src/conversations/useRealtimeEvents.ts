/**
 * The realtime channel as the chat screens use it. The provider's value changes with every
 * presence change; the screens' subscriptions must not follow it, or every arrival would reopen
 * the conversation. So `subscribe` here is one stable function that reaches the current value.
 */
import { useCallback, useRef } from 'react';
import { useOptionalRealtime, type RealtimeValue } from '../realtime/RealtimeProvider';

export type Subscribe = RealtimeValue['subscribe'];

export interface ChatRealtime {
  connected: boolean;
  onlineIn(workspaceId: string): string[];
  subscribe: Subscribe;
  typing(conversationId: string): void;
}

export function useChatRealtime(): ChatRealtime {
  const realtime = useOptionalRealtime();
  const latest = useRef(realtime);
  latest.current = realtime;
  const subscribe = useCallback<Subscribe>((handler) => latest.current?.subscribe(handler) ?? (() => undefined), []);
  const typing = useCallback((conversationId: string) => latest.current?.typing(conversationId), []);
  return {
    connected: realtime?.connected ?? false,
    onlineIn: (workspaceId) => realtime?.onlineIn(workspaceId) ?? [],
    subscribe,
    typing,
  };
}
