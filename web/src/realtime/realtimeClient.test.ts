// The realtime client: real frames over a real WebSocket server on loopback for what the wire
// carries, and a scripted socket with fake timers for what hangs on time.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WebSocket, WebSocketServer } from 'ws';
import type { AddressInfo } from 'node:net';
import { realtimeEndpoint } from '../service/realtimeEndpoint';
import { RealtimeClient, type RealtimeSocket, type TokenSource } from './realtimeClient';
import { SUBSCRIBER_FAILED, Subscribers } from './subscribers';
import { manualWake, scriptedSockets } from './testing/scriptedSocket';
import type { RealtimeEvent } from './wire';

describe('realtime endpoint', () => {
  it.each([
    ['https://api.moxlin.app', 'wss://api.moxlin.app/ws'],
    ['http://127.0.0.1:5180', 'ws://127.0.0.1:5180/ws'],
    ['https://api.moxlin.app:8443/', 'wss://api.moxlin.app:8443/ws'],
  ])('%s connects to %s', (origin, endpoint) => {
    expect(realtimeEndpoint(origin)).toBe(endpoint);
  });
});

describe('realtime client against a real server', () => {
  let server: WebSocketServer;
  let url: string;
  const clients: RealtimeClient[] = [];

  beforeEach(async () => {
    server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    await new Promise<void>((resolve) => server.once('listening', () => resolve()));
    url = `ws://127.0.0.1:${(server.address() as AddressInfo).port}/ws`;
  });

  afterEach(async () => {
    for (const client of clients.splice(0)) client.stop();
    await new Promise<void>((resolve) => server.close(() => resolve()));
  });

  function connect(options: { token?: TokenSource; subscribers?: Subscribers } = {}): RealtimeClient {
    const client = new RealtimeClient({
      url,
      token: options.token ?? (async () => 'id-token-1'),
      subscribers: options.subscribers,
      socket: (address) => new WebSocket(address) as unknown as RealtimeSocket,
      wake: () => () => undefined,
    });
    clients.push(client);
    client.start();
    return client;
  }

  /** The server side of the next connection, with the frames it received. */
  function nextConnection(): Promise<{ socket: WebSocket; received: Record<string, unknown>[]; firstMessage: Promise<Record<string, unknown>> }> {
    return new Promise((resolve) => {
      server.once('connection', (socket, request) => {
        expect(request.url).toBe('/ws');
        const received: Record<string, unknown>[] = [];
        let first: (m: Record<string, unknown>) => void;
        const firstMessage = new Promise<Record<string, unknown>>((r) => (first = r));
        socket.on('message', (data) => {
          const message = JSON.parse(String(data)) as Record<string, unknown>;
          if (received.length === 0) first(message);
          received.push(message);
        });
        resolve({ socket, received, firstMessage });
      });
    });
  }

  it('authenticates with the first message, delivers events in order to every subscriber despite one that throws, and drops malformed frames', async () => {
    const logged: [string, unknown][] = [];
    const subscribers = new Subscribers((sentence, cause) => logged.push([sentence, cause]));
    const seen: RealtimeEvent[] = [];
    subscribers.subscribe(() => {
      throw new Error('broken view');
    });
    subscribers.subscribe((event) => {
      seen.push(event);
    });
    const connection = nextConnection();
    const client = connect({ subscribers });
    const server = await connection;
    expect(await server.firstMessage).toEqual({ type: 'auth', token: 'id-token-1' });
    expect(client.send({ type: 'typing', conversation_id: 'c1' })).toBe(false); // not connected before `ready`

    server.socket.send(JSON.stringify({ type: 'ready', online: { w1: ['u1', 'u2'], w2: 'not a list' } }));
    for (const malformed of ['not json', '[1,2]', '{"no":"type"}', '{"type":7}', 'null']) server.socket.send(malformed);
    server.socket.send(Buffer.from('{"type":"binary"}'), { binary: true });
    server.socket.send(JSON.stringify({ type: 'pong' }));
    server.socket.send(JSON.stringify({ type: 'error', message: 'nope' }));
    server.socket.send(JSON.stringify({ type: 'presence', project_id: 'w1', user_id: 'u3', online: true }));
    server.socket.send(JSON.stringify({ type: 'presence', project_id: 'w1', user_id: 'nobody', online: false }));
    server.socket.send(JSON.stringify({ type: 'message.created', conversation_id: 'c1' }));
    await vi.waitFor(() => expect(seen.at(-1)?.type).toBe('message.created'));

    expect(seen.map((e) => e.type)).toEqual(['connected', 'presence', 'presence', 'message.created']);
    expect(logged).toHaveLength(4);
    expect(logged.every(([sentence, cause]) => sentence === SUBSCRIBER_FAILED && (cause as Error).message === 'broken view')).toBe(true);
    expect(client.connected).toBe(true);
    expect(client.onlineIn('w1').sort()).toEqual(['u1', 'u2', 'u3']);
    expect(client.onlineIn('w2')).toEqual([]);

    expect(client.send({ type: 'typing', conversation_id: 'c1' })).toBe(true);
    await vi.waitFor(() => expect(server.received.at(-1)).toEqual({ type: 'typing', conversation_id: 'c1' }));
  });

  it('reconnects after the service closes the socket, authenticating again, and stops for good on stop()', async () => {
    let first = nextConnection();
    let n = 0;
    const client = connect({ token: async () => `token-${++n}` });
    const one = await first;
    expect(await one.firstMessage).toEqual({ type: 'auth', token: 'token-1' });
    one.socket.send(JSON.stringify({ type: 'ready', online: {} }));
    await vi.waitFor(() => expect(client.connected).toBe(true));

    first = nextConnection();
    one.socket.close(4001, 'auth refused');
    const two = await first; // after the 1-second backoff
    expect(await two.firstMessage).toEqual({ type: 'auth', token: 'token-2' });
    expect(client.connected).toBe(false);

    const closed = new Promise<void>((resolve) => two.socket.once('close', () => resolve()));
    client.stop();
    await closed;
    let reconnected = false;
    server.once('connection', () => (reconnected = true));
    await new Promise((resolve) => setTimeout(resolve, 1_300));
    expect(reconnected).toBe(false);
  });
});

describe('realtime client timing (scripted socket, fake timers)', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: 1_000_000 });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  function setUp(token: TokenSource = async () => 'tok') {
    const sockets = scriptedSockets();
    const wake = manualWake();
    const events: string[] = [];
    const subscribers = new Subscribers();
    subscribers.subscribe((e) => events.push(e.type));
    const client = new RealtimeClient({ url: 'ws://service/ws', token, subscribers, socket: sockets.factory, wake: wake.source });
    return { client, sockets, wake, events };
  }

  async function openAccepted(s: ReturnType<typeof setUp>, ready = false) {
    await vi.advanceTimersByTimeAsync(0);
    s.sockets.last().accept();
    if (ready) s.sockets.last().push({ type: 'ready', online: {} });
  }

  it('waits 1, 2, 4, 8, 15 and 15 s between failed connections, and starts again at 1 s after a ready', async () => {
    const s = setUp();
    s.client.start();
    await openAccepted(s);

    const waitsBeforeNewSocket = async (): Promise<number> => {
      const count = s.sockets.sockets.length;
      s.sockets.last().drop();
      let waited = 0;
      while (s.sockets.sockets.length === count && waited < 60_000) {
        await vi.advanceTimersByTimeAsync(100);
        waited += 100;
      }
      s.sockets.last().accept();
      return waited;
    };

    const waits: number[] = [];
    for (let i = 0; i < 6; i += 1) waits.push(await waitsBeforeNewSocket());
    expect(waits).toEqual([1_000, 2_000, 4_000, 8_000, 15_000, 15_000]);

    s.sockets.last().push({ type: 'ready', online: {} });
    expect(await waitsBeforeNewSocket()).toBe(1_000);
    expect(await waitsBeforeNewSocket()).toBe(2_000);
    // Each new socket authenticated first.
    expect(s.sockets.sockets.every((socket) => socket.sent[0]?.type === 'auth')).toBe(true);
  });

  it('pings every 25 s, closes a connection silent for over 70 s and reconnects', async () => {
    const s = setUp();
    s.client.start();
    await openAccepted(s, true);
    const first = s.sockets.last();
    expect(s.events).toEqual(['connected']);

    await vi.advanceTimersByTimeAsync(50_000);
    expect(first.types()).toEqual(['auth', 'ping', 'ping']);
    await vi.advanceTimersByTimeAsync(25_000); // 75 s of silence
    expect(first.closedByClient).toBe(true);
    expect(s.client.connected).toBe(false);
    expect(s.sockets.sockets).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(s.sockets.sockets).toHaveLength(2);
    expect(first.types()).toEqual(['auth', 'ping', 'ping']);

    // A connection that keeps answering stays up.
    s.sockets.last().accept();
    s.sockets.last().push({ type: 'ready', online: {} });
    for (let i = 0; i < 8; i += 1) {
      await vi.advanceTimersByTimeAsync(25_000);
      s.sockets.last().push({ type: 'pong' });
    }
    expect(s.sockets.sockets).toHaveLength(2);
    expect(s.events).toEqual(['connected', 'connected']);
  });

  it('reconnects at once on waking up with a connection silent for over 70 s, and leaves a lively one alone', async () => {
    const s = setUp();
    s.client.start();
    await openAccepted(s, true);

    vi.setSystemTime(Date.now() + 60_000); // hidden, timers frozen, but not yet too long
    s.wake.fire();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sockets.sockets).toHaveLength(1);

    vi.setSystemTime(Date.now() + 10 * 60_000);
    s.wake.fire();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sockets.sockets[0]!.closedByClient).toBe(true);
    expect(s.sockets.sockets).toHaveLength(2);
  });

  it('stays closed when there is no token, tries again when the page wakes, and skips the pending retry', async () => {
    let token: string | null = null;
    const s = setUp(async () => token);
    s.client.start();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.sockets.sockets).toHaveLength(0);

    token = 'tok';
    s.wake.fire();
    await openAccepted(s);
    expect(s.sockets.last().sent).toEqual([{ type: 'auth', token: 'tok' }]);

    s.sockets.last().drop(); // retry due in 1 s
    s.wake.fire();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sockets.sockets).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(s.sockets.sockets).toHaveLength(2);
  });

  it('retries with backoff when the token request itself fails', async () => {
    let fail = true;
    const s = setUp(async () => {
      if (fail) throw new Error('network');
      return 'tok';
    });
    s.client.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.sockets.sockets).toHaveLength(0);
    fail = false;
    await vi.advanceTimersByTimeAsync(1_000);
    expect(s.sockets.sockets).toHaveLength(1);
  });

  it('stop() ends everything: no reconnect, no socket from a token still on its way, state cleared', async () => {
    let release: (token: string) => void = () => undefined;
    const s = setUp(() => new Promise<string>((resolve) => (release = resolve)));
    s.client.start();
    s.client.stop();
    release('tok');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(s.sockets.sockets).toHaveLength(0);
    expect(s.wake.listening()).toBe(false);

    const t = setUp();
    t.client.start();
    await openAccepted(t, false);
    t.sockets.last().push({ type: 'ready', online: { w: ['u1'] } });
    expect(t.client.onlineIn('w')).toEqual(['u1']);
    t.client.stop();
    expect(t.sockets.last().closedByClient).toBe(true);
    expect(t.client.connected).toBe(false);
    expect(t.client.onlineIn('w')).toEqual([]);
    t.sockets.last().drop(); // a late close event changes nothing
    await vi.advanceTimersByTimeAsync(60_000);
    expect(t.sockets.sockets).toHaveLength(1);
    expect(t.client.send({ type: 'ping' })).toBe(false);
  });
});
