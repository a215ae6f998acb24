import { randomUUID } from 'node:crypto';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { attachUpgrades } from '../src/realtime/upgrade.js';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, craftToken, freshAccount, removeDataDir, signIn, startTestService, validClaims, type TestService } from './support.js';

let service: TestService;
const tokens: Record<string, string> = {};
const northwind = seedId('project:northwind');
const harbor = seedId('project:harbor');
const general = seedId('conversation:northwind:general');
const direct = seedId('conversation:northwind:ada-ben');

beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'ben', 'cleo', 'eli', 'fay', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

type Frame = Record<string, any>;

/** A test client: every frame it receives is kept in order; `next` waits for a matching one. */
class Client {
  readonly frames: Frame[] = [];
  private waiters: { match: (f: Frame) => boolean; resolve: (f: Frame) => void; from: number }[] = [];
  readonly closed: Promise<{ code: number; reason: string }>;

  constructor(readonly ws: WebSocket) {
    ws.on('message', (data) => {
      const frame = JSON.parse(data.toString()) as Frame;
      this.frames.push(frame);
      this.waiters = this.waiters.filter((w) => (w.match(frame) ? (w.resolve(frame), false) : true));
    });
    this.closed = new Promise((resolve) => ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() })));
  }

  next(type: string, match: (f: Frame) => boolean = () => true): Promise<Frame> {
    const test = (f: Frame) => f.type === type && match(f);
    const found = this.frames.find(test);
    if (found) {
      this.frames.splice(this.frames.indexOf(found), 1);
      return Promise.resolve(found);
    }
    return new Promise((resolve) =>
      this.waiters.push({ match: test, from: this.frames.length, resolve: (f) => (this.frames.splice(this.frames.indexOf(f), 1), resolve(f)) }),
    );
  }

  send(frame: unknown): void {
    this.ws.send(typeof frame === 'string' ? frame : JSON.stringify(frame));
  }

  /**
   * Everything the service sent this socket so far. Events are written to sockets before the
   * REST call that caused them answers, so a ping's pong comes after any of them.
   */
  async settled(): Promise<Frame[]> {
    this.send({ type: 'ping' });
    await this.next('pong');
    return [...this.frames];
  }
}

const open: WebSocket[] = [];
afterEach(() => {
  for (const ws of open.splice(0)) ws.terminate();
});

async function connect(origin = service.origin, options: WebSocket.ClientOptions = {}): Promise<Client> {
  const ws = new WebSocket(`${origin.replace('http', 'ws')}/ws`, options);
  open.push(ws);
  const client = new Client(ws);
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  return client;
}

async function signedIn(who: string, origin?: string, options?: WebSocket.ClientOptions): Promise<{ client: Client; ready: Frame }> {
  const client = await connect(origin, options);
  client.send({ type: 'auth', token: tokens[who] });
  const ready = await client.next('ready');
  return { client, ready };
}

const call = (who: string, path: string, options: { method?: string; body?: unknown } = {}) => api(service.origin, path, { token: tokens[who], ...options });

describe('signing in on /ws', () => {
  it.each([
    ['another message first', () => ({ type: 'ping' })],
    ['text that is not JSON', () => 'hello'],
    ['auth without a token', () => ({ type: 'auth' })],
    ['a token that is not the emulator kind', () => ({ type: 'auth', token: craftToken(validClaims('seed-ada'), { alg: 'RS256' }, 'sig') })],
    ['an expired token', () => ({ type: 'auth', token: craftToken(validClaims('seed-ada', { exp: Math.floor(Date.now() / 1000) - 3600 })) })],
    ['a token of another project', () => ({ type: 'auth', token: craftToken(validClaims('seed-ada', { aud: 'other', iss: 'https://securetoken.google.com/other' })) })],
  ])('closes the socket on %s', async (_name, first) => {
    const client = await connect();
    client.send(first());
    const { code, reason } = await client.closed;
    expect(code).toBe(1008);
    expect(reason).toMatch(/^[A-Z].*\.$/);
    expect(client.frames.filter((f) => f.type === 'ready')).toEqual([]);
  });

  it('refuses upgrades of other paths', async () => {
    const ws = new WebSocket(`${service.origin.replace('http', 'ws')}/api/v1/elsewhere`);
    const status = await new Promise<number>((resolve) => ws.on('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0)));
    expect(status).toBe(404);
    ws.on('error', () => undefined); // ending a refused handshake reports an error of its own
    ws.terminate();
  });
});

describe('the end of a sign-in', () => {
  it("closes every socket of a user who signs out, and no one else's", async () => {
    // An account of its own: once it signs out, its tokens are refused everywhere.
    const account = await freshAccount('realtime-sign-out');
    const token = await signIn(account.email, account.password);
    const sockets = [];
    for (let i = 0; i < 2; i++) {
      const client = await connect();
      client.send({ type: 'auth', token });
      await client.next('ready');
      sockets.push(client);
    }
    const ben = await signedIn('ben');

    expect((await api(service.origin, '/me/sign-out', { token, method: 'POST' })).status).toBe(204);
    for (const client of sockets) {
      const { code, reason } = await client.closed;
      expect(code).toBe(1008);
      expect(reason).toBe('You signed out of this account. Sign in again.');
    }
    await ben.client.settled();
    expect(ben.client.ws.readyState).toBe(WebSocket.OPEN);
  });

  it('closes a socket when the token it signed in with expires', async () => {
    const client = await connect();
    client.send({ type: 'auth', token: craftToken(validClaims('seed-ada', { exp: Math.floor(Date.now() / 1000) + 2 })) });
    await client.next('ready');
    const { code, reason } = await client.closed;
    expect(code).toBe(1008);
    expect(reason).toBe('Your sign-in has expired. Reconnect with a fresh token.');
  });
});

describe('presence', () => {
  it('answers ready with who is online, and tells the workspace members of arrivals and departures only', async () => {
    const ada = await signedIn('ada');
    expect(ada.ready.online[northwind]).toEqual([service.people.ada!.id]);
    expect(Object.keys(ada.ready.online).sort()).toEqual([harbor, northwind].sort());
    const fay = await signedIn('fay');
    expect(Object.keys(fay.ready.online)).toEqual([harbor]);
    expect((await ada.client.next('presence', (f) => f.user_id === service.people.fay!.id)).project_id).toBe(harbor);

    const ben = await signedIn('ben');
    expect(ben.ready.online[northwind].sort()).toEqual([service.people.ada!.id, service.people.ben!.id].sort());
    expect(await ada.client.next('presence', (f) => f.user_id === service.people.ben!.id && f.project_id === northwind)).toMatchObject({ online: true });

    ben.client.ws.close();
    expect(await ada.client.next('presence', (f) => f.user_id === service.people.ben!.id && f.project_id === northwind)).toMatchObject({ online: false });
    // Fay shares only Harbor with Ben: she hears of him there, never of Northwind.
    const heard = await fay.client.settled();
    expect(heard.filter((f) => f.type === 'presence' && f.project_id === northwind)).toEqual([]);
    expect(heard.filter((f) => f.type === 'presence' && f.user_id === service.people.ben!.id).map((f) => f.online)).toEqual([true, false]);
  });

  it('re-reads access on refresh', async () => {
    const gus = await signedIn('gus');
    expect(gus.ready.online).toEqual({});
    await signedIn('fay');
    service.db
      .prepare("INSERT INTO project_members (project_id, user_id, role, main_access, joined_at) VALUES (?, ?, 'member', 1, ?)")
      .run(harbor, service.people.gus!.id, new Date().toISOString());
    try {
      gus.client.send({ type: 'refresh' });
      expect(await gus.client.next('presence', (f) => f.user_id === service.people.fay!.id)).toMatchObject({ project_id: harbor, online: true });
    } finally {
      service.db.prepare('DELETE FROM project_members WHERE project_id = ? AND user_id = ?').run(harbor, service.people.gus!.id);
    }
  });

  it('ends a socket whose peer stops answering pings, and reports the user gone', async () => {
    // A second upgrade handler on its own server, with a fast heartbeat, over the same database.
    const server: Server = createServer();
    const stop = attachUpgrades(server, { db: service.db, settings: service.settings, heartbeatMs: 50 });
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      const ada = await signedIn('ada', origin);
      const cleo = await signedIn('cleo', origin, { autoPong: false });
      await ada.client.next('presence', (f) => f.user_id === service.people.cleo!.id && f.online === true);
      expect((await cleo.client.closed).code).toBe(1006);
      expect(await ada.client.next('presence', (f) => f.user_id === service.people.cleo!.id && f.project_id === northwind)).toMatchObject({ online: false });
    } finally {
      stop();
      await new Promise((resolve) => server.close(resolve));
    }
  });
});

describe('chat events', () => {
  it('delivers message.created with its fields to the members, and nothing to anyone else', async () => {
    const [ada, eli, fay] = await Promise.all(['ada', 'eli', 'fay'].map((who) => signedIn(who)));
    const id = randomUUID();
    const sent = await call('ben', `/conversations/${general}/messages`, { body: { id, body: 'Standup in five.' } });
    expect(sent.status).toBe(201);
    const event = await ada!.client.next('message.created', (f) => f.message.id === id);
    expect(event).toEqual({
      type: 'message.created',
      message: sent.body.message,
      kind: 'project',
      project_id: northwind,
      project_short_id: 'a1b2c3d4',
      conversation_id: general,
      chat: 'General',
    });
    // A repeated send is the same message and announces nothing again.
    await call('ben', `/conversations/${general}/messages`, { body: { id, body: 'Standup in five.' } });
    expect((await ada!.client.settled()).filter((f) => f.type === 'message.created')).toEqual([]);
    for (const outsider of [eli!, fay!]) {
      expect((await outsider.client.settled()).filter((f) => f.type.startsWith('message.'))).toEqual([]);
    }
  });

  it('names a direct chat after the other person, and follows reads and deletes', async () => {
    const ada = await signedIn('ada');
    const ben = await signedIn('ben');
    const cleo = await signedIn('cleo');
    const id = randomUUID();
    const sent = (await call('ben', `/conversations/${direct}/messages`, { body: { id, body: 'Budget is approved.' } })).body.message;
    expect(await ada.client.next('message.created', (f) => f.message.id === id)).toMatchObject({ kind: 'direct', chat: 'Ben Okafor' });
    expect(await ben.client.next('message.created', (f) => f.message.id === id)).toMatchObject({ chat: 'Ada Lovell' });

    await call('ada', `/conversations/${direct}/read`, { body: { seq: sent.seq } });
    expect(await ben.client.next('read.updated')).toEqual({ type: 'read.updated', conversation_id: direct, user_id: service.people.ada!.id, last_read_seq: sent.seq });
    expect(await ben.client.next('delivered.updated')).toMatchObject({ conversation_id: direct, user_id: service.people.ada!.id, delivered_seq: sent.seq });

    await call('ben', `/messages/${id}`, { method: 'DELETE' });
    const deleted = await ada.client.next('message.deleted');
    expect(deleted).toMatchObject({ conversation_id: direct, message: { id, body: '', deleted_at: expect.any(String) } });
    expect((await cleo.client.settled()).filter((f) => f.conversation_id === direct)).toEqual([]);
  });

  it('tells the members of a new chat, and everyone in or out of a group when its members change', async () => {
    const ada = await signedIn('ada');
    const cleo = await signedIn('cleo');
    const dev = await signedIn('ben');
    const created = await call('ada', '/projects/a1b2c3d4/conversations', { body: { kind: 'group', name: 'Pricing', member_ids: [service.people.cleo!.id] } });
    const cid = created.body.conversation.id;
    expect(await cleo.client.next('conversation.created')).toMatchObject({ conversation_id: cid, project_id: northwind, project_short_id: 'a1b2c3d4', kind: 'group' });
    expect(await ada.client.next('conversation.created')).toMatchObject({ conversation_id: cid });
    expect((await dev.client.settled()).filter((f) => f.type.startsWith('conversation.'))).toEqual([]);

    await call('ada', `/conversations/${cid}/members`, { body: { remove: [service.people.cleo!.id] } });
    expect(await cleo.client.next('conversation.members')).toEqual({ type: 'conversation.members', conversation_id: cid });
    expect((await call('cleo', `/conversations/${cid}/messages`)).status).toBe(404);
  });
});

describe('typing', () => {
  it('reaches the other members of the conversation only', async () => {
    const [ada, ben, cleo, eli] = await Promise.all(['ada', 'ben', 'cleo', 'eli'].map((who) => signedIn(who)));
    ada!.client.send({ type: 'typing', conversation_id: general, doing: 'attaching a file' });
    const expected = { type: 'typing', conversation_id: general, user_id: service.people.ada!.id, name: 'Ada Lovell', doing: 'attaching a file' };
    expect(await ben!.client.next('typing')).toEqual(expected);
    expect(await cleo!.client.next('typing')).toEqual(expected);
    expect((await eli!.client.settled()).filter((f) => f.type === 'typing')).toEqual([]);
    expect((await ada!.client.settled()).filter((f) => f.type === 'typing')).toEqual([]);
  });

  it('refuses typing in a conversation the user is not in, telling no one', async () => {
    const [ada, eli] = await Promise.all(['ada', 'eli'].map((who) => signedIn(who)));
    eli!.client.send({ type: 'typing', conversation_id: general });
    expect(await eli!.client.next('error')).toMatchObject({ code: 'not_found' });
    expect((await ada!.client.settled()).filter((f) => f.type === 'typing')).toEqual([]);
  });
});

describe('bad messages after sign-in', () => {
  it('answers each with an error and keeps the socket working', async () => {
    const { client } = await signedIn('ada');
    const bad: (string | Buffer)[] = ['not json', '[1,2]', '{"type":"dance"}', '{"no":"type"}', '{"type":"typing"}', Buffer.from([1, 2, 3])];
    for (const frame of bad) {
      client.ws.send(frame, { binary: Buffer.isBuffer(frame) });
      expect(await client.next('error')).toMatchObject({ code: 'bad_request', message: expect.stringMatching(/^[A-Z"].*\.$/) });
    }
    client.send({ type: 'auth', token: tokens.ada });
    expect(await client.next('error')).toMatchObject({ code: 'bad_request' });
    client.send({ type: 'ping' });
    expect(await client.next('pong')).toEqual({ type: 'pong' });
    expect(client.ws.readyState).toBe(WebSocket.OPEN);
  });
});
