/**
 * Secondary sockets: one realtime connection for each other account signed in on this browser
 * profile or desktop client. Their events are used only for what the user must not miss while
 * looking at another account: unread recounts, incoming calls and, in the desktop main window,
 * desktop alerts.
 */
import { ACCOUNT_ACTIVITY_EVENT } from '../session/otherAccountUnread';
import { RealtimeClient, type SocketFactory } from './realtimeClient';
import { Subscribers } from './subscribers';
import { browserTimers, type TimerId, type Timers } from './timers';
import type { WakeSource } from './wakeSignals';
import type { RealtimeEvent } from './wire';

export const DIRECTORY_CHECK_MS = 30_000;
// Announced here, counted by the account menu.
export { ACCOUNT_ACTIVITY_EVENT };
/** A ring shows for at most this long, even when the event promises a later end. */
export const RING_LIMIT_MS = 45_000;

/** Another signed-in account, as the session knows it. */
export interface OtherAccount {
  slot: number;
  /** The identity provider's uid the slot held when listed. */
  uid: string;
  /** The service's user id. */
  userId: string;
  name: string;
  email: string;
  /** That slot client's ID token, or null. */
  getToken(): Promise<string | null>;
  /** The uid the slot's client holds right now, or null. */
  currentUid(): string | null;
}

/**
 * The other accounts whose slot client, once it finished loading, holds the directory's uid
 * (never the tab's own slot).
 */
export type OtherAccountsSource = () => Promise<OtherAccount[]>;

export interface OtherAccountRing {
  key: string;
  slot: number;
  userId: string;
  /** The account's email, or its name. */
  account: string;
  meetingId: string;
  /** The ring attempt (`attempt_id`, else `call_id`), or null. */
  attemptId: string | null;
  url: string;
  caller: string;
}

export interface DesktopAlert {
  title: string;
  body: string;
  sound: boolean;
  /** The address to open, carrying `account=<user id>` so the right account opens it. */
  url: string;
}

export interface OtherAccountSocketsOptions {
  accounts: OtherAccountsSource;
  /** Builds the connection of one account from its token source. */
  connect(token: () => Promise<string | null>, subscribers: Subscribers): Pick<RealtimeClient, 'start' | 'stop'>;
  /** `POST /meetings/<id>/ring` with that account's token; failures are the caller's to ignore. */
  acknowledgeRing(token: string, meetingId: string, attemptId: string): Promise<unknown>;
  /** The rings shown now changed. */
  onRings(rings: OtherAccountRing[]): void;
  /** Raises a desktop alert; only passed in the desktop client's main window. */
  desktopAlert?(alert: DesktopAlert): void;
  timers?: Timers;
  target?: Window;
}

const ACTIVITY_TYPES = new Set([
  'connected',
  'notification.created',
  'message.created',
  'message.deleted',
  'read.updated',
  'task.changed',
  'space.changed',
  'call.ringing',
  'call.stop',
]);

const str = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

/** `url` with `account=<userId>` added (kept relative when it was a path). */
export function withAccount(url: string, userId: string): string {
  const relative = url.startsWith('/') && !url.startsWith('//');
  let parsed: URL;
  try {
    parsed = new URL(url, 'http://moxlin.invalid');
  } catch {
    return url;
  }
  parsed.searchParams.set('account', userId);
  return relative ? `${parsed.pathname}${parsed.search}${parsed.hash}` : parsed.toString();
}

export function alertFor(event: RealtimeEvent, account: OtherAccount): DesktopAlert {
  const who = account.email || account.name;
  return {
    title: `${str(event.title) ?? 'Moxlin'} · ${who}`,
    body: typeof event.body === 'string' ? event.body : '',
    sound: event.sound === true,
    url: withAccount(str(event.url) ?? '/', account.userId),
  };
}

interface Running {
  account: OtherAccount;
  client: Pick<RealtimeClient, 'start' | 'stop'>;
}

export interface OtherAccountSockets {
  /** Compares the directory with the running sockets now. */
  check(): Promise<void>;
  dismissRing(key: string): void;
  stop(): void;
}

export function startOtherAccountSockets(options: OtherAccountSocketsOptions): OtherAccountSockets {
  const timers = options.timers ?? browserTimers;
  const target = options.target ?? window;
  const running = new Map<number, Running>();
  const rings = new Map<string, { ring: OtherAccountRing; end: TimerId }>();
  let stopped = false;
  let checking: Promise<void> | null = null;
  let again = false;

  const publishRings = () => options.onRings([...rings.values()].map((r) => r.ring));

  const removeRing = (key: string) => {
    const entry = rings.get(key);
    if (!entry) return;
    timers.clearTimeout(entry.end);
    rings.delete(key);
    publishRings();
  };

  const removeRingsOf = (slot: number) => {
    for (const [key, { ring }] of rings) if (ring.slot === slot) removeRing(key);
  };

  const ringing = (event: RealtimeEvent, account: OtherAccount) => {
    const url = str(event.url);
    const meetingId = str(event.meeting_id);
    if (!url?.startsWith('/p/') || !meetingId) return;
    const attemptId = str(event.attempt_id) ?? str(event.call_id);
    const key = `${account.slot}:${meetingId}:${attemptId ?? ''}`;
    if (!rings.has(key)) {
      const caller = event.caller && typeof event.caller === 'object' ? str((event.caller as Record<string, unknown>).name) : null;
      const expiresAt = typeof event.expires_at === 'number' ? event.expires_at * 1_000 : Infinity;
      const lasts = Math.min(expiresAt - timers.now(), RING_LIMIT_MS);
      if (!(lasts > 0)) return; // a ring that already ended
      const ring: OtherAccountRing = { key, slot: account.slot, userId: account.userId, account: account.email || account.name, meetingId, attemptId, url, caller: caller ?? 'Someone' };
      rings.set(key, { ring, end: timers.setTimeout(() => removeRing(key), lasts) });
      publishRings();
    }
    const attempt = str(event.attempt_id);
    if (attempt) {
      void account
        .getToken()
        .then((token) => (token && account.currentUid() === account.uid ? options.acknowledgeRing(token, meetingId, attempt) : null))
        .catch(() => undefined);
    }
  };

  const stopRing = (event: RealtimeEvent, account: OtherAccount) => {
    const meetingId = str(event.meeting_id);
    if (!meetingId) return;
    const attemptId = str(event.attempt_id) ?? str(event.call_id);
    for (const [key, { ring }] of rings) {
      if (ring.slot === account.slot && ring.meetingId === meetingId && (attemptId === null || ring.attemptId === attemptId)) removeRing(key);
    }
  };

  const handle = (event: RealtimeEvent, account: OtherAccount) => {
    if (stopped || account.currentUid() !== account.uid) return;
    if (ACTIVITY_TYPES.has(event.type)) {
      target.dispatchEvent(new CustomEvent(ACCOUNT_ACTIVITY_EVENT, { detail: { slot: account.slot, account: account.userId } }));
    }
    if (event.type === 'call.ringing') ringing(event, account);
    else if (event.type === 'call.stop') stopRing(event, account);
    else if (event.type === 'notification.created') options.desktopAlert?.(alertFor(event, account));
  };

  const startSocket = (account: OtherAccount) => {
    const subscribers = new Subscribers();
    // The token only while the slot still holds the same account: a slot signed into someone
    // else must not be connected under the old account's place.
    const token = async () => (account.currentUid() === account.uid ? account.getToken() : null);
    const client = options.connect(token, subscribers);
    subscribers.subscribe((event) => handle(event, account));
    running.set(account.slot, { account, client });
    client.start();
  };

  const stopSocket = (slot: number) => {
    running.get(slot)?.client.stop();
    running.delete(slot);
    removeRingsOf(slot);
  };

  const compare = async () => {
    let listed: OtherAccount[];
    try {
      listed = await options.accounts();
    } catch {
      return; // the directory could not be read; the sockets stay as they are until next time
    }
    if (stopped) return;
    const bySlot = new Map(listed.map((a) => [a.slot, a]));
    for (const [slot, { account }] of running) {
      if (bySlot.get(slot)?.uid !== account.uid) stopSocket(slot);
    }
    for (const account of listed) if (!running.has(account.slot)) startSocket(account);
  };

  // One comparison at a time; a request during one runs once more after it.
  const check = (): Promise<void> => {
    if (stopped) return Promise.resolve();
    if (checking) {
      again = true;
      return checking;
    }
    checking = (async () => {
      do {
        again = false;
        await compare();
      } while (again && !stopped);
      checking = null;
    })();
    return checking;
  };

  const onStorage = () => void check();
  target.addEventListener('storage', onStorage);
  const every = timers.setInterval(() => void check(), DIRECTORY_CHECK_MS);
  void check();

  return {
    check,
    dismissRing: removeRing,
    stop() {
      stopped = true;
      target.removeEventListener('storage', onStorage);
      timers.clearInterval(every);
      for (const slot of [...running.keys()]) stopSocket(slot);
      for (const key of [...rings.keys()]) removeRing(key);
    },
  };
}

/** A realtime client for a secondary socket, on the same endpoint and timers as the tab's. */
export function secondaryClient(url: string, socket?: SocketFactory, timers?: Timers, wake?: WakeSource) {
  return (token: () => Promise<string | null>, subscribers: Subscribers) => new RealtimeClient({ url, token, subscribers, socket, timers, wake });
}
