/**
 * The open conversation for a screen: one ConversationView per account and conversation, opened on
 * mount and closed on unmount. Realtime events and background-sync notices are fed in by the
 * caller's subscription, so this hook does not depend on the realtime module.
 */
import { useEffect, useState, useSyncExternalStore } from 'react';
import { messageStore } from '../messages/messageStoreClient';
import { outbox } from '../outbox/outboxClient';
import { ConversationView, type ConversationViewState } from './conversationView';
import type { Author } from './pendingMessage';

export type RealtimeSubscribe = (handler: (event: { type: string } & Record<string, unknown>) => void) => () => void;

export interface ConversationViewInput {
  account: string;
  cid: string;
  author: Author;
  /** The realtime provider's subscribe, when there is one. */
  subscribe?: RealtimeSubscribe;
}

const MESSAGES_STORED = 'moxlin:messages-stored';

export function useConversationView(input: ConversationViewInput): [ConversationViewState, ConversationView] {
  const { account, cid, author, subscribe } = input;
  // Until the effect opens the real one, the screen reads an unopened view in its loading state.
  const [view, setView] = useState(() => new ConversationView({ account, cid, author, store: messageStore(), outbox: outbox() }));

  useEffect(() => {
    const current = new ConversationView({ account, cid, author, store: messageStore(), outbox: outbox() });
    setView(current);
    void current.open();
    const stopRealtime = subscribe?.((event) => current.onRealtimeEvent(event));
    const stored = (event: Event) => {
      const detail = (event as CustomEvent<{ account?: unknown; cid?: unknown; messages?: unknown }>).detail;
      if (detail?.account === account && detail.cid === cid && Array.isArray(detail.messages)) current.onStoredMessages(detail.messages);
    };
    window.addEventListener(MESSAGES_STORED, stored);
    return () => {
      window.removeEventListener(MESSAGES_STORED, stored);
      stopRealtime?.();
      current.close();
    };
    // The author's fields only shape new messages; a new author object each render must not reopen the view.
  }, [account, cid, subscribe]);

  const state = useSyncExternalStore(view.subscribe, view.getState, view.getState);
  return [state, view];
}
