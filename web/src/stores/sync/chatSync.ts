/**
 * Background chat sync for one signed-in account: discovers the account's conversations every
 * five minutes and brings up to 8 of them at a time up to date through the message store worker.
 * Only the tab holding the account's sync lock downloads; failures hold a conversation back for
 * 30 seconds and a failed run holds everything back for 30 seconds. Progress and failures go to
 * the sync status registry, which also delivers the user's "Retry sync".
 */
import type { Timers, TimerId } from '../../realtime/timers';
import type { Message } from '../messageTypes';
import type { DiscoverWorkspace, MessageStore } from '../messages/messageStoreClient';
import { forgetDelivered } from '../outbox/deliveredCopies';
import type { Outbox } from '../outbox/outboxClient';
import type { SyncStepResult } from '../messages/syncStep';
import { messageSyncLockName, type LockRunner } from './locks';
import type { SyncStatusRegistry } from './syncStatus';

export const DISCOVERY_INTERVAL_MS = 300_000;
/** An incomplete discovery is dated back so that it is tried again after 30 seconds. */
export const INCOMPLETE_DISCOVERY_OFFSET_MS = 270_000;
export const TICK_MS = 1_000;
export const FAILURE_DELAY_MS = 30_000;
export const RUN_CONVERSATIONS = 8;

const GONE = new Set([403, 404]);
const REDISCOVER_EVENTS = new Set([
  'space.access_changed',
  'files.permissions_changed',
  'conversation.created',
  'conversation.members',
  'conversation.merged',
]);

export interface SyncWorkspace extends DiscoverWorkspace {
  id: string;
}

export interface MessagesStoredDetail {
  account: string;
  cid: string;
  messages: Message[];
}

/** The page events that wake sync up; returns the remover. */
export type SyncSignals = (handlers: { focus(): void; online(): void }) => () => void;

export interface ChatSyncOptions {
  account: string;
  workspaces: SyncWorkspace[];
  store: Pick<MessageStore, 'discover' | 'page' | 'remove'>;
  /** The user's messages a sync step brings leave it, also with no conversation open. */
  outbox: Pick<Outbox, 'remove'>;
  /** The API origin the worker calls. */
  base: string;
  token(): Promise<string | null | undefined>;
  /** `POST /conversations/<cid>/delivered`. */
  postDelivered(cid: string, seq: number): Promise<unknown>;
  /** Hands freshly stored messages to an open view (`moxlin:messages-stored`). */
  stored(detail: MessagesStoredDetail): void;
  registry: SyncStatusRegistry;
  locks: LockRunner;
  timers: Timers;
  online(): boolean;
  signals: SyncSignals;
}

export interface ChatSync {
  /** Every realtime event of the account. */
  receive(event: { type: string } & Record<string, unknown>): void;
  stop(): void;
  /** Settles when the run in flight (if any) has finished. */
  idle(): Promise<void>;
}

const conversationOf = (event: Record<string, unknown>): string | null => {
  const message = event.message;
  if (!message || typeof message !== 'object') return null;
  const cid = (message as Record<string, unknown>).conversation_id;
  return typeof cid === 'string' && cid !== '' ? cid : null;
};

export function startChatSync(options: ChatSyncOptions): ChatSync {
  const { account, registry, timers } = options;
  /** Insertion-ordered: the queue order. */
  const queue = new Set<string>();
  /** Conversation id to the earliest time of its next attempt. */
  const failures = new Map<string, number>();
  /** Conversations whose failure time a wake-up reset and that were not tried since. */
  const reset = new Set<string>();
  let known = new Set<string>();
  let lastDiscovery = Number.NEGATIVE_INFINITY;
  let backoffUntil = 0;
  let discoveryComplete = true;
  let running: Promise<void> | null = null;
  let stopped = false;

  const now = () => timers.now();
  const discoveryDue = () => now() - lastDiscovery > DISCOVERY_INTERVAL_MS;
  const isDue = (cid: string) => (failures.get(cid) ?? 0) <= now();
  const queueAll = (ids: Iterable<string>) => {
    for (const id of ids) queue.add(id);
  };

  function skip(): boolean {
    if (stopped || running || !options.online() || now() < backoffUntil) return true;
    return !discoveryDue() && ![...queue].some(isDue);
  }

  async function discover(token: string): Promise<void> {
    const answer = await options.store.discover(account, { base: options.base, token }, options.workspaces);
    if (stopped) return;
    const ids = answer?.ids ?? [];
    if (answer?.complete) known = new Set(ids);
    else for (const id of ids) known.add(id);
    queueAll(ids);
    discoveryComplete = answer?.complete === true;
    lastDiscovery = discoveryComplete ? now() : now() - INCOMPLETE_DISCOVERY_OFFSET_MS;
  }

  function settle(cid: string, result: SyncStepResult | null): void {
    reset.delete(cid);
    if (result && 'saved' in result && result.saved) {
      failures.delete(cid);
      if (result.deliveredSeq > 0) void options.postDelivered(cid, result.deliveredSeq).catch(() => undefined);
      forgetDelivered(options.outbox, account, result.messages);
      if (result.messages.length > 0) options.stored({ account, cid, messages: result.messages });
      if (result.more) queue.add(cid);
      return;
    }
    const cancelled = !!result && 'cancelled' in result;
    const status = result && 'status' in result ? result.status : 0;
    if (!cancelled && !GONE.has(status)) {
      queue.add(cid);
      failures.set(cid, now() + FAILURE_DELAY_MS);
      return;
    }
    failures.delete(cid);
    if (!GONE.has(status)) return;
    // The worker already dropped the stored copy; this drops the page's memory copy too, so the
    // chat no longer opens from it. Asking again on every wake-up would only repeat the refusal:
    // a later discovery brings the conversation back if the service lists it again.
    void options.store.remove(account, cid);
    known.delete(cid);
  }

  async function syncBatch(token: string): Promise<void> {
    const batch = [...queue].filter(isDue).slice(0, RUN_CONVERSATIONS);
    for (const cid of batch) queue.delete(cid);
    for (const cid of batch) {
      if (stopped) return;
      settle(cid, await options.store.page(account, cid, { base: options.base, token }));
    }
  }

  async function runOnce(): Promise<void> {
    registry.update(account, 'messages', { busy: true, pending: queue.size });
    let gotToken = false;
    try {
      await options.locks(messageSyncLockName(account), async () => {
        const token = await options.token();
        if (stopped) return;
        if (!token) {
          if (registry.entryOf(account, 'messages').failed) backoffUntil = now() + FAILURE_DELAY_MS;
          return;
        }
        gotToken = true;
        if (discoveryDue()) await discover(token);
        await syncBatch(token);
      });
    } catch {
      backoffUntil = now() + FAILURE_DELAY_MS;
    }
    if (stopped) return;
    const backoffRunning = now() < backoffUntil;
    const failed = !discoveryComplete || failures.size > 0 || backoffRunning;
    const patch: Parameters<SyncStatusRegistry['update']>[2] = { busy: false, pending: queue.size };
    if (gotToken) {
      patch.failed = failed;
      if (discoveryComplete && !failed && queue.size === 0) patch.lastSynced = now();
    }
    const stillPending = discoveryComplete && !backoffRunning && [...reset].some((cid) => failures.get(cid) === 0);
    registry.update(account, 'messages', patch, stillPending);
  }

  function run(): void {
    if (skip()) return;
    const started = runOnce().finally(() => {
      if (running === started) running = null;
    });
    running = started;
  }

  function onFocus(): void {
    backoffUntil = 0;
    queueAll(known);
    run();
  }

  /** Back online, a retry, a fresh realtime connection: everything gets another chance now. */
  function wakeFully(): void {
    backoffUntil = 0;
    lastDiscovery = Number.NEGATIVE_INFINITY;
    for (const cid of failures.keys()) {
      failures.set(cid, 0);
      reset.add(cid);
    }
    onFocus();
  }

  const timerIds: TimerId[] = [
    timers.setInterval(() => {
      if (queue.size === 0) queueAll(known);
      run();
    }, DISCOVERY_INTERVAL_MS),
    timers.setInterval(() => {
      if (queue.size > 0 || discoveryDue()) run();
    }, TICK_MS),
  ];
  const stopSignals = options.signals({ focus: onFocus, online: wakeFully });
  const stopRetry = registry.onRetry(account, 'messages', wakeFully);
  run();

  return {
    receive(event) {
      if (stopped) return;
      if (event.type === 'connected') {
        wakeFully();
      } else if (REDISCOVER_EVENTS.has(event.type)) {
        queue.clear();
        failures.clear();
        reset.clear();
        known = new Set();
        lastDiscovery = Number.NEGATIVE_INFINITY;
        run();
      } else if (event.type.startsWith('message.')) {
        const cid = conversationOf(event);
        if (cid) queue.add(cid);
      }
    },
    stop() {
      stopped = true;
      for (const id of timerIds) timers.clearInterval(id);
      stopSignals();
      stopRetry();
    },
    idle: () => running ?? Promise.resolve(),
  };
}

/** The page's focus and online events. */
export const pageSyncSignals: SyncSignals = ({ focus, online }) => {
  if (typeof window === 'undefined') return () => undefined;
  window.addEventListener('focus', focus);
  window.addEventListener('online', online);
  return () => {
    window.removeEventListener('focus', focus);
    window.removeEventListener('online', online);
  };
};
