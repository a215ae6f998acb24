/**
 * Realtime message events into the local store, for every window of the tab's account. A burst of
 * `message.created/updated/deleted` events is collected per conversation (the latest version of
 * each message) and written 100 ms after its first event, so a busy chat costs one store write per
 * conversation rather than one per event. Access and membership changes drop what was collected
 * and clear the store's copy.
 */
import type { Timers, TimerId } from '../../realtime/timers';
import { hasRealSeq, isMessageLike, type Message } from '../messageTypes';
import type { MessageStore } from '../messages/messageStoreClient';
import { forgetDelivered } from '../outbox/deliveredCopies';
import type { Outbox } from '../outbox/outboxClient';

export const UPSERT_DELAY_MS = 100;

const MESSAGE_EVENTS = new Set(['message.created', 'message.updated', 'message.deleted']);
const ACCESS_EVENTS = new Set(['space.access_changed', 'files.permissions_changed']);
const CONVERSATION_EVENTS = new Set(['conversation.members', 'conversation.personal', 'conversation.merged']);

export interface MessageUpsertOptions {
  account: string;
  store: Pick<MessageStore, 'upsert' | 'remove' | 'clearAccount' | 'clearLists'>;
  /** The user's messages that arrive leave it, also with no conversation open. */
  outbox: Pick<Outbox, 'remove'>;
  postDelivered(cid: string, seq: number): Promise<unknown>;
  timers: Timers;
}

export interface MessageUpsert {
  receive(event: { type: string } & Record<string, unknown>): void;
  stop(): void;
  /** Settles when the writes of the last flush have finished. */
  idle(): Promise<void>;
}

function storableMessage(value: unknown): Message | null {
  if (!isMessageLike(value) || value.id === '' || value.conversation_id === '') return null;
  return Number.isSafeInteger(value.seq) ? value : null;
}

export function startMessageUpsert(options: MessageUpsertOptions): MessageUpsert {
  const { account, store, timers } = options;
  const collected = new Map<string, Map<string, Message>>();
  /** Raised by every clear, per conversation and for the account, so a flush in flight knows. */
  let accountClears = 0;
  const conversationClears = new Map<string, number>();
  let timer: TimerId | undefined;
  let flushing: Promise<void> = Promise.resolve();
  let stopped = false;

  async function write(cid: string, messages: Message[]): Promise<void> {
    const marks = { account: accountClears, conversation: conversationClears.get(cid) ?? 0 };
    const saved = await store.upsert(account, cid, messages);
    const cleared = marks.account !== accountClears || marks.conversation !== (conversationClears.get(cid) ?? 0);
    if (!saved || cleared) return;
    const seq = messages.reduce((high, m) => (m.author_id !== account && hasRealSeq(m) && m.seq > high ? m.seq : high), 0);
    if (seq > 0) await options.postDelivered(cid, seq).catch(() => undefined);
  }

  function flush(): void {
    timer = undefined;
    const batch: [string, Message[]][] = [...collected].map(([cid, byId]) => [cid, [...byId.values()]]);
    collected.clear();
    flushing = Promise.all(batch.map(([cid, messages]) => write(cid, messages).catch(() => undefined))).then(() => undefined);
  }

  function collect(message: Message): void {
    forgetDelivered(options.outbox, account, [message]);
    const byId = collected.get(message.conversation_id) ?? new Map<string, Message>();
    byId.set(message.id, message);
    collected.set(message.conversation_id, byId);
    timer ??= timers.setTimeout(flush, UPSERT_DELAY_MS);
  }

  return {
    receive(event) {
      if (stopped) return;
      if (MESSAGE_EVENTS.has(event.type)) {
        const message = storableMessage(event.message);
        if (message) collect(message);
      } else if (ACCESS_EVENTS.has(event.type)) {
        collected.clear();
        accountClears += 1;
        void store.clearAccount(account);
      } else if (CONVERSATION_EVENTS.has(event.type) && typeof event.conversation_id === 'string' && event.conversation_id !== '') {
        const cid = event.conversation_id;
        collected.delete(cid);
        conversationClears.set(cid, (conversationClears.get(cid) ?? 0) + 1);
        void store.remove(account, cid);
        void store.clearLists(account);
      }
    },
    stop() {
      stopped = true;
      timers.clearTimeout(timer);
      timer = undefined;
      collected.clear();
    },
    idle: () => flushing,
  };
}
