/**
 * Starts everything that keeps an account's local chat and task copies current in this window:
 * the realtime message upsert in every window, and the chat and task sync schedulers where they
 * may run (every browser tab; in the desktop client only the main window, so call windows never
 * download history).
 */
import { isDesktop, isDesktopMainWindow } from '../../bridge/desktop';
import { config } from '../../config';
import { browserTimers, type Timers } from '../../realtime/timers';
import { segment } from '../../service/ids';
import { servicePost } from '../../service/client';
import { serviceSession } from '../../service/sessionAccess';
import type { WorkspaceSummary } from '../../workspaces/workspaceTypes';
import { messageStore, type MessageStore } from '../messages/messageStoreClient';
import { outbox as pageOutbox, type Outbox } from '../outbox/outboxClient';
import { pageSyncSignals, startChatSync, type MessagesStoredDetail, type SyncWorkspace } from './chatSync';
import { browserLocks } from './locks';
import { startMessageUpsert } from './messageUpsert';
import { syncStatus } from './syncStatus';
import { taskStore, type TaskStore } from '../taskStore/taskStoreClient';
import { startTaskSync } from './taskSync';

export const MESSAGES_STORED_EVENT = 'moxlin:messages-stored';

type RealtimeHandler = (event: { type: string } & Record<string, unknown>) => void;

export interface BackgroundSyncInput {
  account: string;
  workspaces: readonly WorkspaceSummary[];
  /** The realtime provider's subscribe for the tab's account. */
  subscribe(handler: RealtimeHandler): () => void;
  store?: MessageStore;
  outbox?: Outbox;
  tasks?: TaskStore;
  timers?: Timers;
}

/** Each workspace with the scopes its conversations are listed under for this user. */
export function syncWorkspacesOf(workspaces: readonly WorkspaceSummary[]): SyncWorkspace[] {
  return workspaces
    .filter((w) => !w.deleted_at)
    .map((w) => ({
      id: w.id,
      key: w.short_id,
      scopes: w.main_access === false ? (w.sub_projects ?? []).map((s) => s.id) : ['all'],
    }));
}

export const schedulerRunsHere = (): boolean => !isDesktop() || isDesktopMainWindow();

const postDelivered = (cid: string, seq: number) => servicePost(`/conversations/${segment(cid)}/delivered`, { seq });

function announceStored(detail: MessagesStoredDetail): void {
  window.dispatchEvent(new CustomEvent(MESSAGES_STORED_EVENT, { detail }));
}

/** Starts background sync for the account in this window; returns the stop. */
export function startBackgroundSync(input: BackgroundSyncInput): () => void {
  const store = input.store ?? messageStore();
  const outbox = input.outbox ?? pageOutbox();
  const timers = input.timers ?? browserTimers;
  const upsert = startMessageUpsert({ account: input.account, store, outbox, postDelivered, timers });
  const chats = schedulerRunsHere()
    ? startChatSync({
        account: input.account,
        workspaces: syncWorkspacesOf(input.workspaces),
        store,
        outbox,
        base: config.apiOrigin,
        token: () => serviceSession().getToken(),
        postDelivered,
        stored: announceStored,
        registry: syncStatus(),
        locks: browserLocks(),
        timers,
        online: () => navigator.onLine !== false,
        signals: pageSyncSignals,
      })
    : null;
  const tasks = schedulerRunsHere()
    ? startTaskSync({
        account: input.account,
        workspaces: syncWorkspacesOf(input.workspaces),
        store: input.tasks ?? taskStore(),
        base: config.apiOrigin,
        token: () => serviceSession().getToken(),
        registry: syncStatus(),
        timers,
        online: () => navigator.onLine !== false,
        signals: pageSyncSignals,
      })
    : null;
  const unsubscribe = input.subscribe((event) => {
    upsert.receive(event);
    chats?.receive(event);
    tasks?.receive(event);
  });
  return () => {
    unsubscribe();
    upsert.stop();
    chats?.stop();
    tasks?.stop();
  };
}
