/**
 * One account's realtime connection: opens the socket, authenticates it with the first message,
 * keeps it alive with pings, reconnects with backoff, tracks who is online per workspace and hands
 * every event to the subscribers.
 */
import { browserTimers, type TimerId, type Timers } from './timers';
import { Subscribers, type RealtimeHandler } from './subscribers';
import { pageWakeSignals, type WakeSource } from './wakeSignals';
import { applyPresence, onlineMapOf, parseFrame, type OnlineMap, type RealtimeEvent } from './wire';

export const PING_EVERY_MS = 25_000;
export const SILENCE_LIMIT_MS = 70_000;
export const BACKOFF_CAP_MS = 15_000;

/** The part of a WebSocket the client uses (the browser's and the `ws` package's both fit). */
export interface RealtimeSocket {
  readonly readyState: number;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type SocketFactory = (url: string) => RealtimeSocket;

/** The account's ID token, or nothing when there is none to be had (signed out, another user). */
export type TokenSource = () => Promise<string | null | undefined>;

const OPEN = 1;

export const browserSocket: SocketFactory = (url) => new WebSocket(url) as unknown as RealtimeSocket;

/** Delay before the reconnect that follows `attempt` earlier failures: 1, 2, 4, 8, then 15 s. */
export const backoffDelay = (attempt: number): number => Math.min(BACKOFF_CAP_MS, 1_000 * 2 ** attempt);

export interface RealtimeClientOptions {
  url: string;
  token: TokenSource;
  /** Shared with whoever owns the client, so subscriptions outlive one client. */
  subscribers?: Subscribers;
  /** Told whenever `connected` or the online map changed. */
  onChange?(): void;
  socket?: SocketFactory;
  timers?: Timers;
  wake?: WakeSource;
}

export class RealtimeClient {
  private ws: RealtimeSocket | null = null;
  private isConnected = false;
  private online: OnlineMap = new Map();
  private readonly subscribers: Subscribers;
  private attempt = 0;
  private retry: TimerId | undefined;
  private beat: TimerId | undefined;
  private lastSeen = 0;
  private stopped = true;
  private opening = false;
  /** Counts starts and stops, so a token that arrives after a stop opens nothing. */
  private run = 0;
  private unlistenWake: (() => void) | null = null;
  private readonly timers: Timers;
  private readonly createSocket: SocketFactory;

  constructor(private readonly options: RealtimeClientOptions) {
    this.subscribers = options.subscribers ?? new Subscribers();
    this.timers = options.timers ?? browserTimers;
    this.createSocket = options.socket ?? browserSocket;
  }

  get connected(): boolean {
    return this.isConnected;
  }

  onlineIn(workspaceId: string): string[] {
    return [...(this.online.get(workspaceId) ?? [])];
  }

  subscribe(handler: RealtimeHandler): () => void {
    return this.subscribers.subscribe(handler);
  }

  /** Sends a message while connected; otherwise it is dropped, as nothing would carry it. */
  send(message: object): boolean {
    if (!this.isConnected || !this.ws || this.ws.readyState !== OPEN) return false;
    try {
      this.ws.send(JSON.stringify(message));
      return true;
    } catch {
      return false;
    }
  }

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.run += 1;
    this.unlistenWake = (this.options.wake ?? pageWakeSignals)(() => this.wakeUp());
    void this.open();
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.run += 1;
    this.opening = false;
    this.unlistenWake?.();
    this.unlistenWake = null;
    this.timers.clearTimeout(this.retry);
    this.retry = undefined;
    this.stopBeat();
    const socket = this.ws;
    this.ws = null;
    if (socket) this.discard(socket);
    this.isConnected = false;
    this.online = new Map();
    this.options.onChange?.();
  }

  private async open(): Promise<void> {
    if (this.stopped || this.opening || this.ws) return;
    this.opening = true;
    const run = this.run;
    let token: string | null | undefined;
    try {
      token = await this.options.token();
    } catch {
      // A token request that fails (rather than finding nobody signed in) is a passing fault:
      // try again later like any failed connection.
      if (run !== this.run) return;
      this.opening = false;
      this.scheduleReconnect();
      return;
    }
    if (run !== this.run) return;
    this.opening = false;
    // Nobody to connect as: stay closed until the page wakes up again.
    if (!token) return;
    let socket: RealtimeSocket;
    try {
      socket = this.createSocket(this.options.url);
    } catch {
      this.scheduleReconnect();
      return;
    }
    this.ws = socket;
    socket.onopen = () => {
      try {
        socket.send(JSON.stringify({ type: 'auth', token }));
      } catch {
        this.closed(socket);
      }
    };
    socket.onmessage = (event) => {
      if (socket !== this.ws) return;
      this.lastSeen = this.timers.now();
      const parsed = parseFrame(event.data);
      if (parsed) this.handle(parsed);
    };
    socket.onclose = () => this.closed(socket);
    // Browsers follow an error with a close; the close does the work.
    socket.onerror = () => undefined;
  }

  private handle(event: RealtimeEvent): void {
    switch (event.type) {
      case 'ready': {
        const wasConnected = this.isConnected;
        this.online = onlineMapOf(event.online);
        this.isConnected = true;
        this.attempt = 0;
        this.startBeat();
        this.options.onChange?.();
        if (!wasConnected) this.subscribers.deliver({ type: 'connected' });
        return;
      }
      case 'presence':
        if (applyPresence(this.online, event)) this.options.onChange?.();
        this.subscribers.deliver(event);
        return;
      case 'pong':
      case 'error':
        return;
      default:
        this.subscribers.deliver(event);
    }
  }

  private startBeat(): void {
    this.stopBeat();
    this.beat = this.timers.setInterval(() => {
      if (this.isSilent()) this.dropCurrent();
      else this.send({ type: 'ping' });
    }, PING_EVERY_MS);
  }

  private stopBeat(): void {
    this.timers.clearInterval(this.beat);
    this.beat = undefined;
  }

  private isSilent(): boolean {
    return this.timers.now() - this.lastSeen > SILENCE_LIMIT_MS;
  }

  /**
   * Closes the current socket and treats it as closed at once: a silent connection may never
   * finish its closing handshake, and the reconnect should not wait for it.
   */
  private dropCurrent(): void {
    const socket = this.ws;
    if (!socket) return;
    this.discard(socket);
    this.closed(socket);
  }

  private discard(socket: RealtimeSocket): void {
    socket.onopen = socket.onmessage = socket.onclose = socket.onerror = null;
    try {
      socket.close();
    } catch {
      // Already closed or never opened: nothing left to release.
    }
  }

  private closed(socket: RealtimeSocket): void {
    if (socket !== this.ws) return;
    this.ws = null;
    this.isConnected = false;
    this.stopBeat();
    this.options.onChange?.();
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.stopped) return;
    this.timers.clearTimeout(this.retry);
    const delay = backoffDelay(this.attempt);
    this.attempt += 1;
    this.retry = this.timers.setTimeout(() => {
      this.retry = undefined;
      void this.open();
    }, delay);
  }

  private wakeUp(): void {
    if (this.stopped) return;
    if (this.isConnected && this.isSilent()) this.dropCurrent();
    if (!this.isConnected && !this.ws) {
      this.timers.clearTimeout(this.retry);
      this.retry = undefined;
      void this.open();
    }
  }
}
