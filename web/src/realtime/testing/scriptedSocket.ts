/**
 * A socket whose server side the test plays by hand, for the behaviours that hang on time
 * (backoff, heartbeat, waking up) where a real server would only add waiting. Behaviour that
 * depends on real frames is tested against a real WebSocket server instead.
 */
import type { RealtimeSocket, SocketFactory } from '../realtimeClient';

export class ScriptedSocket implements RealtimeSocket {
  readyState = 0;
  readonly sent: Record<string, unknown>[] = [];
  closedByClient = false;
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;

  constructor(readonly url: string) {}

  send(data: string): void {
    if (this.readyState !== 1) throw new Error('The socket is not open.');
    this.sent.push(JSON.parse(data) as Record<string, unknown>);
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  /** The server accepts the connection. */
  accept(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  /** The server sends one frame (objects are sent as JSON text). */
  push(frame: unknown): void {
    this.onmessage?.({ data: typeof frame === 'string' ? frame : JSON.stringify(frame) });
  }

  /** The server (or the network) ends the connection. */
  drop(): void {
    this.readyState = 3;
    this.onclose?.({});
  }

  types(): string[] {
    return this.sent.map((m) => String(m.type));
  }
}

export function scriptedSockets(): { factory: SocketFactory; sockets: ScriptedSocket[]; last(): ScriptedSocket } {
  const sockets: ScriptedSocket[] = [];
  return {
    sockets,
    factory: (url) => {
      const socket = new ScriptedSocket(url);
      sockets.push(socket);
      return socket;
    },
    last: () => {
      const socket = sockets.at(-1);
      if (!socket) throw new Error('No socket was opened.');
      return socket;
    },
  };
}

/** A wake source the test fires by hand. */
export function manualWake(): { source: (wake: () => void) => () => void; fire(): void; listening(): boolean } {
  let current: (() => void) | null = null;
  return {
    source: (wake) => {
      current = wake;
      return () => {
        current = null;
      };
    },
    fire: () => current?.(),
    listening: () => current !== null,
  };
}
