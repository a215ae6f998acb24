/**
 * Meeting records and joining, against a real devservice and the real local media room: access
 * checks, the LiveKit grant for `<user id>~<device id>`, this user's devices, moving the call to a
 * device, and the host's mute and end reaching the clients in the room.
 */
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { AddTrackRequest, DisconnectReason, TrackSource, TrackType } from '@livekit/protocol';
import { TokenVerifier } from 'livekit-server-sdk';
import { MediaServer } from '../src/meetings/mediaServer.js';
import { createMeeting } from '../src/meetings/records.js';
import { seedId } from '../src/seed/seedDatabase.js';
import { startMediaRoomServer, type MediaRoomServer } from '../src/media/server.js';
import { signalClient, type SignalClient } from '../src/media/testing/signalClient.js';
import { readSettings, type MediaSettings } from '../src/settings.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';

const KEY = 'meetings-test-key';
const SECRET = 'meetings-test-secret-meetings-test-secret';

let room: MediaRoomServer;
let service: TestService;
let media: MediaSettings;
const tokens: Record<string, string> = {};
const clients: SignalClient[] = [];
let meetingId: string;

beforeAll(async () => {
  room = await startMediaRoomServer({ host: '127.0.0.1', port: 0, apiKey: KEY, apiSecret: SECRET, recordsFile: null, autoCreate: false, departureTimeoutMs: 2000, log: () => undefined });
  media = { ...readSettings({}).media, url: room.url, apiKey: KEY, apiSecret: SECRET, localRoom: null };
  service = await startTestService({ media }, { tls: null });
  for (const key of ['ada', 'ben', 'cleo', 'eli', 'fay', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
  const northwind = service.db.prepare("SELECT id FROM projects WHERE short_id = 'a1b2c3d4'").get() as { id: string };
  meetingId = createMeeting(service.db, { projectId: northwind.id, title: 'Weekly sync', createdBy: service.people.cleo!.id, agenda: '- Launch\n- Hiring', invitees: [service.people.fay!.id] });
});

afterAll(async () => {
  for (const c of clients) c.ws.close();
  await service.close();
  removeDataDir(service);
  await room.close();
});

const meeting = (who: string, path = '', body?: unknown) =>
  api(service.origin, `/meetings/${meetingId}${path}`, { token: tokens[who], body, method: body === undefined && path !== '' && path !== '/devices' ? 'POST' : undefined });

/** Joins the media room with the grant the service handed out, as a client would. */
async function joinWith(grant: { url: string; token: string }): Promise<SignalClient> {
  const client = signalClient(`${grant.url}/rtc?access_token=${grant.token}`);
  clients.push(client);
  await client.next('join');
  return client;
}

describe('meeting records', () => {
  it('gives the record to workspace members and invited people, with host rights for the creator and the workspace\'s admins', async () => {
    const cleo = await meeting('cleo');
    expect(cleo.status).toBe(200);
    expect(cleo.body).toMatchObject({
      meeting: { id: meetingId, title: 'Weekly sync', voice: false, agenda: '- Launch\n- Hiring', creator_name: 'Cleo Marsh', started_at: null, ended_at: null, attendees: 0 },
      project: { short_id: 'a1b2c3d4' },
      on: true, can_speak: true, can_end: true,
      invitees: [{ user_id: service.people.fay!.id, name: 'Fay Ito' }],
    });
    const rights = async (who: string) => {
      const answer = await meeting(who);
      return answer.status === 200 ? answer.body.can_end : answer.status;
    };
    // Ben administers the workspace; Fay is invited from outside it.
    expect({ ada: await rights('ada'), ben: await rights('ben'), fay: await rights('fay') }).toEqual({ ada: true, ben: true, fay: false });
  });

  it('has the seed\'s meeting, the same id on every machine', async () => {
    const seeded = await api(service.origin, `/meetings/${seedId('meeting:design-review')}`, { token: tokens.fay });
    expect(seeded.body).toMatchObject({ meeting: { title: 'Design review', creator_name: 'Ada Lovell' }, can_end: false, invitees: [{ name: 'Fay Ito' }] });
    expectErrorShape(await api(service.origin, `/meetings/${seedId('meeting:design-review')}`, { token: tokens.gus }), 404, 'not_found');
  });

  it('tells people who are neither members of its workspace\'s main area nor invited that it is not available', async () => {
    for (const who of ['gus', 'eli']) expectErrorShape(await meeting(who), 404, 'not_found');
    expect((await meeting('gus')).body.message).toBe('That meeting is not available.');
    expectErrorShape(await api(service.origin, `/meetings/${randomUUID()}`, { token: tokens.ada }), 404, 'not_found');
    expectErrorShape(await api(service.origin, '/meetings/not-a-meeting', { token: tokens.ada }), 404, 'not_found');
    expectErrorShape(await api(service.origin, `/meetings/${meetingId}`), 401, 'unauthorized');
  });
});

describe('joining and the call', () => {
  const fayDevice = randomUUID();
  let fayGrant: { url: string; token: string; identity: string };

  it('hands out a grant for <user id>~<device id> in the meeting\'s room, with the name and avatar, that the media room accepts', async () => {
    const answer = await meeting('fay', '/connect', { device_id: fayDevice, companion: false });
    expect(answer.status).toBe(200);
    fayGrant = answer.body;
    expect(answer.body).toMatchObject({ url: room.url, can_speak: true, conversation_id: null, identity: `${service.people.fay!.id}~${fayDevice}` });
    const claims = await new TokenVerifier(KEY, SECRET).verify(answer.body.token);
    expect(claims).toMatchObject({ sub: fayGrant.identity, name: 'Fay Ito', video: { room: `meeting-${meetingId}`, roomJoin: true, canPublish: true } });
    expect(JSON.parse(claims.metadata ?? '')).toEqual({});
    await joinWith(fayGrant);
    expect((await meeting('ada')).body.meeting).toMatchObject({ started_at: expect.any(String), attendees: 1 });
  });

  it('refuses a device id that is not a UUID', async () => {
    expectErrorShape(await meeting('fay', '/connect', { device_id: 'laptop' }), 400, 'bad_request');
  });

  it('lists only the caller\'s own devices in the call, and moves the call to one device by removing the others', async () => {
    const second = randomUUID();
    const other = await joinWith((await meeting('fay', '/connect', { device_id: second, companion: true })).body);
    const first = clients.find((c) => c.got.some((m) => m.case === 'join' && m.value.participant?.identity === fayGrant.identity))!;
    const devices = (await meeting('fay', '/devices')).body.devices.map((d: { identity: string }) => d.identity).sort();
    expect(devices).toEqual([fayGrant.identity, `${service.people.fay!.id}~${second}`].sort());
    expect((await meeting('ada', '/devices')).body.devices).toEqual([]);

    expectErrorShape(await meeting('fay', '/transfer', { device_id: randomUUID() }), 400, 'bad_request');
    expect((await meeting('fay', '/transfer', { device_id: second })).status).toBe(204);
    expect((await first.next('leave')).value.reason).toBe(DisconnectReason.PARTICIPANT_REMOVED);
    expect((await meeting('fay', '/devices')).body.devices).toEqual([{ identity: `${service.people.fay!.id}~${second}` }]);
    expect(other.got.some((m) => m.case === 'leave')).toBe(false);
  });

  it('lets a host turn off a participant\'s microphone, and no one else', async () => {
    const cleoDevice = randomUUID();
    const cleoGrant = (await meeting('cleo', '/connect', { device_id: cleoDevice })).body;
    const cleo = await joinWith(cleoGrant);
    cleo.send({ case: 'addTrack', value: new AddTrackRequest({ cid: 'mic', type: TrackType.AUDIO, source: TrackSource.MICROPHONE }) });
    const track = (await cleo.next('trackPublished')).value.track!;

    const refused = await meeting('fay', '/mute', { identity: cleoGrant.identity });
    expectErrorShape(refused, 403, 'forbidden');
    expect(cleo.got.some((m) => m.case === 'mute')).toBe(false);

    expect((await meeting('ada', '/mute', { identity: cleoGrant.identity })).status).toBe(204);
    expect((await cleo.next('mute')).value).toMatchObject({ sid: track.sid, muted: true });
    expectErrorShape(await meeting('ada', '/mute', { identity: `${service.people.ben!.id}~${randomUUID()}` }), 404, 'not_found');
  });

  it('lets only a host end the meeting; everyone in the call is taken out and nobody joins again', async () => {
    expectErrorShape(await meeting('fay', '/end'), 403, 'forbidden');
    const inCall = clients.filter((c) => c.ws.readyState === c.ws.OPEN);
    expect(inCall.length).toBeGreaterThan(0);
    expect((await meeting('ben', '/end')).status).toBe(204);
    for (const c of inCall) expect((await c.next('leave')).value.reason).toBe(DisconnectReason.ROOM_DELETED);
    expect((await meeting('ada')).body.meeting.ended_at).toEqual(expect.any(String));
    expectErrorShape(await meeting('ada', '/connect', { device_id: randomUUID() }), 409, 'conflict');
  });
});

describe('the media server link', () => {
  it('answers with a sentence, not an exception, when the media server cannot be reached', async () => {
    const unreachable = new MediaServer({ ...media, url: 'ws://127.0.0.1:9' });
    const outcome = await unreachable.ensureRoom('meeting-x');
    expect(outcome).toEqual({ ok: false, failure: { status: 502, code: 'internal', message: 'The call service could not be reached. Try again in a moment.' } });
  });
});
