/**
 * One `/ws` socket. The first message must be `auth` with a valid ID token, else the socket is
 * closed; after `ready` the socket answers pings, re-reads access on `refresh` and relays
 * `typing` to the other people in the conversation. A bad message gets an `error` and nothing
 * else happens.
 */
import type { WebSocket, RawData } from 'ws';
import type { Db } from '../db/database.js';
import type { Failure } from '../http/failure.js';
import type { Settings } from '../settings.js';
import { audienceOf } from '../chat/audience.js';
import { conversationFor } from '../workspaces/places.js';
import type { EventBus, RealtimeEvent } from './bus.js';
import { parseFrame, type ClientFrame } from './frames.js';
import { workspacesOf, type Hub, type Member } from './hub.js';
import { userForToken } from './socketIdentity.js';

/** Policy violation: no or bad `auth`; the client backs off and signs in again. */
export const CLOSE_UNAUTHORIZED = 1008;
/** The server ends the socket (shutting down). */
export const CLOSE_GOING_AWAY = 1001;

export interface ConnectionDeps {
  db: Db;
  settings: Pick<Settings, 'projectId' | 'authMode'>;
  hub: Hub;
  bus: EventBus;
  authTimeoutMs: number;
}

/** Close reasons are limited to 123 bytes by the protocol. */
function closeReason(text: string): string {
  let reason = text;
  while (Buffer.byteLength(reason) > 123) reason = `${reason.slice(0, reason.length - 2)}…`;
  return reason;
}

/** setTimeout's longest wait; a token valid for longer is looked at again then. */
const LONGEST_TIMER_MS = 2 ** 31 - 1;

export class Connection {
  private member: (Member & { name: string }) | null = null;
  private readonly authTimer: NodeJS.Timeout;
  private expiryTimer: NodeJS.Timeout | null = null;
  /** Cleared by each server ping, set again by the client's pong (a dead peer never answers). */
  alive = true;

  constructor(
    private readonly ws: WebSocket,
    private readonly deps: ConnectionDeps,
  ) {
    this.authTimer = setTimeout(() => this.refuse('Send auth with your ID token first.'), deps.authTimeoutMs);
    ws.on('message', (data, isBinary) => this.receive(data, isBinary));
    ws.on('pong', () => {
      this.alive = true;
    });
    ws.on('close', () => this.ended());
    ws.on('error', () => this.ws.terminate());
  }

  /** Ends the socket when the previous ping went unanswered; otherwise pings again. */
  heartbeat(): void {
    if (!this.alive) {
      this.ws.terminate();
      return;
    }
    this.alive = false;
    this.ws.ping();
  }

  close(code: number, reason: string): void {
    this.ws.close(code, closeReason(reason));
  }

  private send(event: RealtimeEvent): void {
    if (this.ws.readyState === this.ws.OPEN) this.ws.send(JSON.stringify(event));
  }

  private fail(failure: Pick<Failure, 'code' | 'message'>): void {
    this.send({ type: 'error', code: failure.code, message: failure.message });
  }

  private refuse(reason: string): void {
    clearTimeout(this.authTimer);
    this.close(CLOSE_UNAUTHORIZED, reason);
  }

  private receive(data: RawData, isBinary: boolean): void {
    try {
      const parsed = isBinary ? null : parseFrame(data.toString());
      if (!this.member) {
        if (!parsed?.ok || parsed.value.type !== 'auth') return this.refuse('The first message must be auth with your ID token.');
        return this.signIn(parsed.value.token);
      }
      if (parsed === null) return this.fail({ code: 'bad_request', message: 'Messages must be JSON text, not binary.' });
      if (!parsed.ok) return this.fail(parsed.failure);
      this.handle(parsed.value);
    } catch (error) {
      console.error('A realtime message could not be handled.', error);
      this.fail({ code: 'internal', message: 'Something went wrong on our side. Try again in a moment.' });
    }
  }

  private signIn(token: string): void {
    clearTimeout(this.authTimer);
    if (this.ws.readyState !== this.ws.OPEN) return;
    const identity = userForToken(this.deps.db, this.deps.settings, token);
    if (!identity.ok) return this.refuse(identity.failure.message);
    const { user, claims } = identity.value;
    const member = {
      userId: user.id,
      name: user.name,
      authTime: claims.authTime,
      workspaces: workspacesOf(this.deps.db, user.id),
      send: (event: RealtimeEvent) => this.send(event),
      end: (reason: string) => this.close(CLOSE_UNAUTHORIZED, reason),
    };
    this.member = member;
    this.closeAtExpiry(claims.expiresAt * 1000);
    const online = this.deps.hub.join(member);
    this.send({ type: 'ready', user_id: member.userId, online });
  }

  /** A socket hears nothing on a token that is no longer valid; the client reconnects with a fresh one. */
  private closeAtExpiry(expiresAtMs: number): void {
    const wait = expiresAtMs - Date.now();
    if (wait <= 0) return this.close(CLOSE_UNAUTHORIZED, 'Your sign-in has expired. Reconnect with a fresh token.');
    this.expiryTimer = setTimeout(() => this.closeAtExpiry(expiresAtMs), Math.min(wait, LONGEST_TIMER_MS));
  }

  private handle(frame: ClientFrame): void {
    const member = this.member!;
    switch (frame.type) {
      case 'auth':
        return this.fail({ code: 'bad_request', message: 'This connection is already signed in.' });
      case 'ping':
        return this.send({ type: 'pong' });
      case 'refresh':
        return this.deps.hub.refresh(member);
      case 'typing': {
        const place = conversationFor(this.deps.db, frame.conversation_id, member.userId);
        if (!place.ok) return this.fail(place.failure);
        const to = audienceOf(this.deps.db, place.value.id).filter((id) => id !== member.userId);
        const event: RealtimeEvent = { type: 'typing', conversation_id: place.value.id, user_id: member.userId, name: member.name };
        if (frame.doing !== null) event.doing = frame.doing;
        return this.deps.bus.publish({ to, event });
      }
    }
  }

  private ended(): void {
    clearTimeout(this.authTimer);
    if (this.expiryTimer) clearTimeout(this.expiryTimer);
    if (this.member) this.deps.hub.leave(this.member);
    this.member = null;
  }
}
