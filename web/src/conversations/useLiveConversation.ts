/**
 * Everything an open conversation screen shows beyond the stored messages: who is typing, the
 * agents' replies being written, and the user's own read mark as the list is seen.
 */
import { useEffect, useMemo, useState } from 'react';
import { hasRealSeq, serviceConversationApi, useConversationView } from '../stores';
import type { Author } from '../stores/view/pendingMessage';
import { applyStreamEvent, withoutAuthor, type StreamMap } from './agentStreams';
import { ReadMarkWriter } from './readMarks';
import { TYPING_SWEEP_MS, TypingTracker, type Typist } from './typing';
import type { Subscribe } from './useRealtimeEvents';

const STREAM_EVENTS = new Set(['message.stream', 'message.steps', 'message.stream_ended']);

function useTypingAndStreams(account: string, cid: string, subscribe: Subscribe) {
  const [typists, setTypists] = useState<Typist[]>([]);
  const [streams, setStreams] = useState<StreamMap>(new Map());

  useEffect(() => {
    setTypists([]);
    setStreams(new Map());
    const tracker = new TypingTracker(account);
    const show = (changed: boolean) => changed && setTypists(tracker.list());
    const stop = subscribe((event) => {
      if (event.conversation_id !== cid && !(event.type === 'message.created' && isHere(event.message, cid))) return;
      if (event.type === 'typing') show(tracker.typing(event, Date.now()));
      else if (STREAM_EVENTS.has(event.type)) setStreams((s) => applyStreamEvent(s, event));
      else if (event.type === 'message.created') {
        const author = (event.message as { author_id?: unknown }).author_id;
        if (typeof author === 'string') {
          show(tracker.posted(author, Date.now()));
          setStreams((s) => withoutAuthor(s, author));
        }
      }
    });
    const sweep = setInterval(() => show(tracker.sweep(Date.now())), TYPING_SWEEP_MS);
    return () => {
      stop();
      clearInterval(sweep);
    };
  }, [account, cid, subscribe]);

  return { typists, streams };
}

const isHere = (message: unknown, cid: string): boolean =>
  !!message && typeof message === 'object' && (message as { conversation_id?: unknown }).conversation_id === cid;

/** Marks the conversation read up to its newest message while the page is visible. */
function useReadMark(account: string, cid: string, newest: number, subscribe: Subscribe) {
  const writer = useMemo(() => new ReadMarkWriter({ account, cid, api: serviceConversationApi }), [account, cid]);
  useEffect(() => () => writer.close(), [writer]);

  useEffect(() => {
    const markIfSeen = () => {
      if (document.visibilityState !== 'hidden' && newest > 0) writer.read(newest);
    };
    markIfSeen();
    document.addEventListener('visibilitychange', markIfSeen);
    return () => document.removeEventListener('visibilitychange', markIfSeen);
  }, [writer, newest]);

  useEffect(() => {
    const again = () => writer.attempt();
    window.addEventListener('online', again);
    window.addEventListener('focus', again);
    const stop = subscribe((event) => event.type === 'connected' && again());
    return () => {
      window.removeEventListener('online', again);
      window.removeEventListener('focus', again);
      stop();
    };
  }, [writer, subscribe]);
}

export function useLiveConversation(input: { account: string; cid: string; author: Author; subscribe: Subscribe }) {
  const { account, cid, author, subscribe } = input;
  const [state, view] = useConversationView({ account, cid, author, subscribe });
  const { typists, streams } = useTypingAndStreams(account, cid, subscribe);
  const newest = useMemo(() => {
    let top = 0;
    for (const m of state.messages) if (hasRealSeq(m) && m.seq > top) top = m.seq;
    return top;
  }, [state.messages]);
  useReadMark(account, cid, state.status === 'ready' ? newest : 0, subscribe);
  return { state, view, typists, streams };
}
