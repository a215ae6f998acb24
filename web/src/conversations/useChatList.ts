/**
 * The workspace's chat list for a screen: the stored snapshot at once, then the service's
 * answer; loaded again (coalesced) when realtime events or saved read marks change what it shows.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import type { RealtimeValue } from '../realtime/RealtimeProvider';
import { loadChatList, messageStore, serviceConversationApi } from '../stores';
import { chatsOf, type ChatSummary } from './chatRecords';
import { READ_SAVED_EVENT } from './readMarks';

export const CHAT_LIST_RELOAD_MS = 300;

/** Events after which the list may read differently. */
const RELOADING_EVENTS = new Set([
  'connected',
  'message.created',
  'message.updated',
  'message.deleted',
  'conversation.created',
  'conversation.members',
  'conversation.personal',
  'conversation.merged',
  'space.access_changed',
]);

export function listReloadsOn(event: { type: string } & Record<string, unknown>, me: string): boolean {
  if (RELOADING_EVENTS.has(event.type)) return true;
  return event.type === 'read.updated' && event.user_id === me;
}

export interface ChatListState {
  chats: ChatSummary[] | null;
  error: string | null;
}

export function useChatList(input: { account: string; project: string; scope: string | null; subscribe?: RealtimeValue['subscribe'] }) {
  const { account, project, scope, subscribe } = input;
  const [state, setState] = useState<ChatListState>({ chats: null, error: null });
  const generation = useRef(0);

  const load = useCallback(async () => {
    const mine = ++generation.current;
    const isCurrent = () => mine === generation.current;
    const outcome = await loadChatList(
      { account, project, scope },
      { store: messageStore(), api: serviceConversationApi, isCurrent, show: (snapshot) => setState({ chats: chatsOf(snapshot), error: null }) },
    );
    if (isCurrent() && !outcome.ok) setState((s) => ({ chats: s.chats, error: outcome.error }));
  }, [account, project, scope]);

  useEffect(() => {
    setState({ chats: null, error: null });
    void load();
    let timer: ReturnType<typeof setTimeout> | null = null;
    const soon = () => {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        void load();
      }, CHAT_LIST_RELOAD_MS);
    };
    const stop = subscribe?.((event) => {
      if (listReloadsOn(event, account)) soon();
    });
    const onSaved = (event: Event) => {
      if ((event as CustomEvent<{ account?: unknown }>).detail?.account === account) soon();
    };
    window.addEventListener(READ_SAVED_EVENT, onSaved);
    return () => {
      generation.current++;
      if (timer !== null) clearTimeout(timer);
      stop?.();
      window.removeEventListener(READ_SAVED_EVENT, onSaved);
    };
  }, [load, subscribe, account]);

  return { ...state, reload: load };
}
