/**
 * Keeps the workspace list (and with it every unread count) fresh: realtime events that can
 * change a count, the page's own read-mark and unread events, and a slow timer while the page is
 * visible all ask for a reload, coalesced to one reload per 500 ms.
 */
import { browserTimers, type TimerId, type Timers } from './timers';
import type { RealtimeEvent } from './wire';

export const UNREAD_DEBOUNCE_MS = 500;
export const UNREAD_POLL_MS = 120_000;

/** Window events of this page that change unread counts; their detail names the account. */
export const UNREAD_WINDOW_EVENTS = ['moxlin:read-saved', 'moxlin:conversation-unread-changed'] as const;

const ALWAYS = new Set([
  'connected',
  'conversation.created',
  'conversation.members',
  'message.deleted',
  'space.access_changed',
  'files.permissions_changed',
  'space.changed',
  'task.changed',
  'task.deleted',
  'tasks.reload',
  'time.changed',
  'meeting.notes',
]);

const authorOf = (event: RealtimeEvent): unknown => {
  const message = event.message;
  return message && typeof message === 'object' ? (message as Record<string, unknown>).author_id : undefined;
};

/** Whether this event of `userId`'s connection can change the unread counts. */
export function changesUnreadCounts(event: RealtimeEvent, userId: string): boolean {
  if (ALWAYS.has(event.type)) return true;
  switch (event.type) {
    case 'message.created':
      return authorOf(event) !== userId;
    case 'read.updated':
    case 'section.seen':
      return event.user_id === userId;
    default:
      return false;
  }
}

export interface UnreadRefreshOptions {
  userId: string;
  /** Reloads the workspace list (`GET /projects`). */
  refresh(): void;
  timers?: Timers;
  /** Whether the page is visible now (the slow timer only reloads a visible page). */
  visible?(): boolean;
  target?: EventTarget;
}

export interface UnreadRefresh {
  /** Feed every realtime event of the tab's account. */
  receive(event: RealtimeEvent): void;
  stop(): void;
}

const pageVisible = (): boolean => typeof document === 'undefined' || document.visibilityState === 'visible';

export function startUnreadRefresh(options: UnreadRefreshOptions): UnreadRefresh {
  const timers = options.timers ?? browserTimers;
  const visible = options.visible ?? pageVisible;
  const target = options.target ?? (typeof window === 'undefined' ? null : window);
  let pending: TimerId | undefined;
  let stopped = false;

  const refresh = () => {
    try {
      options.refresh();
    } catch {
      // The list stays as it was until the next reason to reload it.
    }
  };

  const soon = () => {
    if (stopped || pending !== undefined) return;
    pending = timers.setTimeout(() => {
      pending = undefined;
      if (!stopped) refresh();
    }, UNREAD_DEBOUNCE_MS);
  };

  const onWindowEvent = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    const account = detail && typeof detail === 'object' ? (detail as Record<string, unknown>).account : undefined;
    if (account === options.userId) soon();
  };
  for (const name of UNREAD_WINDOW_EVENTS) target?.addEventListener(name, onWindowEvent);
  const poll = timers.setInterval(() => {
    if (visible()) soon();
  }, UNREAD_POLL_MS);

  return {
    receive(event) {
      if (stopped) return;
      // Access changed: the list of workspaces itself may differ, so it is reloaded right away.
      if (event.type === 'space.access_changed') refresh();
      if (changesUnreadCounts(event, options.userId)) soon();
    },
    stop() {
      stopped = true;
      timers.clearTimeout(pending);
      timers.clearInterval(poll);
      for (const name of UNREAD_WINDOW_EVENTS) target?.removeEventListener(name, onWindowEvent);
    },
  };
}
