/**
 * The media room over real HTTP and WebSockets, without a browser: who gets in, what the signal
 * connection refuses, and room control through livekit-server-sdk's own RoomServiceClient.
 */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WebSocket } from 'ws';
import { AddTrackRequest, DisconnectReason, RequestResponse_Reason, TrackSource, TrackType } from '@livekit/protocol';
import { AccessToken, RoomServiceClient, type VideoGrant } from 'livekit-server-sdk';
import { startMediaRoomServer, type MediaRoomServer } from './server.js';
import { signalClient } from './testing/signalClient.js';

const KEY = 'test-key';
const SECRET = 'test-secret-test-secret-test-secret-0';

async function joinToken(identity: string, video: VideoGrant, options: { ttl?: number; secret?: string } = {}) {
  const t = new AccessToken(KEY, options.secret ?? SECRET, { identity, name: identity, ttl: options.ttl });
  t.addGrant({ roomJoin: true, ...video });
  return t.toJwt();
}

/** The HTTP status a refused WebSocket upgrade answered with. */
function upgradeStatus(url: string): Promise<number> {
  return new Promise((resolve) => {
    const ws = new WebSocket(url);
    ws.on('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0));
    ws.on('open', () => { ws.close(); resolve(101); });
    ws.on('error', () => undefined);
  });
}

describe('media room server', () => {
  let dir: string;
  let server: MediaRoomServer;
  let http: string;
  let control: RoomServiceClient;

  const start = () => startMediaRoomServer({
    host: '127.0.0.1', port: 0, apiKey: KEY, apiSecret: SECRET, recordsFile: join(dir, 'rooms.json'), autoCreate: false,
    departureTimeoutMs: 2000, log: () => undefined,
  });

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'media-room-'));
    server = await start();
    http = server.url.replace('ws:', 'http:');
    control = new RoomServiceClient(http, KEY, SECRET, { failover: false });
    await control.createRoom({ name: 'meeting-1' });
  });

  afterAll(async () => {
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it('lets in a valid token and refuses the others, with the same answer on /validate', async () => {
    const cases: [string, string, number, string][] = [
      ['valid', await joinToken('ada', { room: 'meeting-1' }), 200, 'success'],
      ['expired', await joinToken('ada', { room: 'meeting-1' }, { ttl: -60 }), 401, 'invalid token'],
      ['forged', await joinToken('ada', { room: 'meeting-1' }, { secret: 'another-secret-another-secret-another' }), 401, 'invalid token'],
      ['another room', await joinToken('ada', { room: 'meeting-2' }), 404, 'requested room does not exist'],
    ];
    for (const [name, token, status, text] of cases) {
      const answer = await fetch(`${http}/rtc/validate?access_token=${token}`);
      expect([name, answer.status, await answer.text()]).toEqual([name, status, expect.stringContaining(text)]);
      expect([name, await upgradeStatus(`${server.url}/rtc?access_token=${token}`)]).toEqual([name, status === 200 ? 101 : status]);
    }
  });

  it('answers a join with the room and the others in it, and refuses tracks the token does not allow', async () => {
    const ada = signalClient(`${server.url}/rtc?access_token=${await joinToken('ada', { room: 'meeting-1' })}`);
    const join = await ada.next('join');
    expect([join.value.room?.name, join.value.participant?.identity, join.value.serverInfo?.version]).toEqual(['meeting-1', 'ada', expect.any(String)]);

    const viewer = signalClient(`${server.url}/rtc?access_token=${await joinToken('viewer', { room: 'meeting-1', canPublish: false })}`);
    const viewerJoin = await viewer.next('join');
    expect(viewerJoin.value.otherParticipants.map((p) => p.identity)).toEqual(['ada']);
    expect(viewerJoin.value.participant?.permission?.canPublish).toBe(false);

    viewer.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'cam', type: TrackType.VIDEO, source: TrackSource.CAMERA }) });
    const refused = await viewer.next('requestResponse');
    expect(refused.value.reason).toBe(RequestResponse_Reason.NOT_ALLOWED);
    expect(viewer.got.some((m) => m.case === 'trackPublished')).toBe(false);

    ada.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'mic', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
    expect((await ada.next('trackPublished')).value.track?.sid).toMatch(/^TR_/);
    ada.ws.close();
    viewer.ws.close();
  });

  it('drops unreadable signal frames and keeps the connection; refuses bad room-control bodies with a Twirp error', async () => {
    const eve = signalClient(`${server.url}/rtc?access_token=${await joinToken('eve', { room: 'meeting-1' })}`);
    await eve.next('join');
    eve.ws.send(Buffer.from([0xff, 0x00, 0x13, 0x37]));
    eve.ws.send('not protobuf');
    eve.send({ case: 'ping', value: 1n });
    await eve.next('pong');
    eve.ws.close();

    const answer = await fetch(`${http}/twirp/livekit.RoomService/ListParticipants`, {
      method: 'POST', headers: { authorization: `Bearer ${await adminToken('meeting-1')}`, 'content-type': 'application/json' }, body: '{"room":',
    });
    expect([answer.status, ((await answer.json()) as { code: string }).code]).toEqual([400, 'invalid_argument']);
  });

  it('controls the room through RoomServiceClient: participants, info updates, removal, recording, deletion', async () => {
    const ben = signalClient(`${server.url}/rtc?access_token=${await joinToken('ben', { room: 'meeting-1' })}`);
    await ben.next('join');
    expect((await control.listParticipants('meeting-1')).map((p) => p.identity)).toContain('ben');

    await control.updateParticipant('meeting-1', 'ben', { metadata: '{"avatar":"b.png"}', attributes: { hand: 'up' } });
    await expect.poll(() => ben.got.some((m) => m.case === 'update' && m.value.participants.some((p) => p.metadata === '{"avatar":"b.png"}' && p.attributes.hand === 'up'))).toBe(true);

    await expect(control.removeParticipant('meeting-1', 'nobody')).rejects.toMatchObject({ status: 404 });
    await control.removeParticipant('meeting-1', 'ben');
    expect((await ben.next('leave')).value.reason).toBe(DisconnectReason.PARTICIPANT_REMOVED);

    const recorded = await fetch(`${http}/twirp/moxlin.MediaRoom/SetRecording`, {
      method: 'POST',
      headers: { authorization: `Bearer ${await adminToken('meeting-1', { roomRecord: true })}`, 'content-type': 'application/json' },
      body: JSON.stringify({ room: 'meeting-1', active: true }),
    });
    expect(recorded.status).toBe(200);
    expect((await control.listRooms(['meeting-1']))[0]?.activeRecording).toBe(true);
  });

  it('refuses room control with a token for another room, without a grant, or with no token', async () => {
    const call = async (token: string | null) => {
      const answer = await fetch(`${http}/twirp/livekit.RoomService/MutePublishedTrack`, {
        method: 'POST',
        headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
        body: JSON.stringify({ room: 'meeting-1', identity: 'ada', trackSid: 'TR_x', muted: true }),
      });
      return [answer.status, ((await answer.json()) as { code: string }).code];
    };
    expect(await call(await adminToken('meeting-2'))).toEqual([403, 'permission_denied']);
    expect(await call(await joinToken('ada', { room: 'meeting-1' }))).toEqual([403, 'permission_denied']);
    expect(await call(null)).toEqual([401, 'unauthenticated']);
    expect(await call(await adminToken('meeting-1'))).toEqual([404, 'not_found']);
  });

  it('keeps the rooms it was asked to create across a restart, and forgets deleted ones', async () => {
    await control.createRoom({ name: 'meeting-3', metadata: 'kept' });
    await control.deleteRoom('meeting-1');
    await server.close();
    server = await start();
    http = server.url.replace('ws:', 'http:');
    control = new RoomServiceClient(http, KEY, SECRET, { failover: false });
    const rooms = await control.listRooms();
    expect(rooms.map((r) => [r.name, r.metadata])).toEqual([['meeting-3', 'kept']]);
  });
});

async function adminToken(room: string, extra: VideoGrant = {}) {
  const t = new AccessToken(KEY, SECRET, { identity: 'service', ttl: 60 });
  t.addGrant({ roomAdmin: true, room, ...extra });
  return t.toJwt();
}
