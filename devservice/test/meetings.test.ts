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
import { SEED_GUEST_TOKEN } from '../src/meetings/seedMeetings.js';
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
    expect((await api(service.origin, `/guest/${SEED_GUEST_TOKEN}`)).body).toMatchObject({ title: 'Design review', host: 'Ada Lovell', open: true });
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

describe('invitations, guest links and the calendar', () => {
  let plan: string;
  const inPlan = (who: string, path = '', body?: unknown, method?: string) =>
    api(service.origin, `/meetings/${plan}${path}`, { token: tokens[who], body, method: method ?? (body === undefined ? 'GET' : 'POST') });
  const guest = (token: string, path = '', body?: unknown) => api(service.origin, `/guest/${token}${path}`, { body });
  const tokenOf = (url: string) => new URL(url).pathname.replace(/^\/meet\//, '');

  beforeAll(() => {
    const northwind = service.db.prepare("SELECT id FROM projects WHERE short_id = 'a1b2c3d4'").get() as { id: string };
    plan = createMeeting(service.db, { projectId: northwind.id, title: 'Plan; Q3, "launch"', createdBy: service.people.cleo!.id, scheduledFor: new Date(Date.now() + 3_600_000).toISOString() });
  });

  it('invites workspace members and email guests, each guest with a mailed link of their own, and lists who has not joined', async () => {
    const sent = await inPlan('cleo', '/invites', { user_ids: [service.people.ben!.id], emails: ['Rae@Example.org', 'rae@example.org ', 'sam@example.org'], email_reminder: true });
    expect(sent.status).toBe(200);
    // The mails go to the dev mailbox; this service keeps no schedule to send reminders from.
    expect(sent.body).toMatchObject({ emailed: 3, email_failed: 0, email_queued: 0, reminders_queued: 0, reminders_failed: 3 });
    expect(sent.body.guests.map((g: { email: string }) => g.email)).toEqual(['rae@example.org', 'sam@example.org']);
    const mails = service.mailbox!.list().filter((m) => m.kind === 'Meeting invitation');
    const raeLink = mails.find((m) => m.recipient === 'rae@example.org')!.link;
    expect(raeLink).toMatch(new RegExp(`^${service.settings.webAppOrigin}/meet/[A-Za-z0-9_-]{32}$`));
    expect(mails.find((m) => m.recipient === 'ben@moxlin.test')!.link).toBe(`${service.settings.webAppOrigin}/p/a1b2c3d4/meetings/${plan}`);

    // Asked again, a guest keeps the one link.
    const again = await inPlan('cleo', '/invites', { emails: ['rae@example.org'] });
    expect(again.body.guests).toEqual([sent.body.guests[0]]);
    expect((await inPlan('ben')).status).toBe(200);
    const waiting = await inPlan('cleo', '/waiting');
    expect(waiting.body).toEqual({
      history_incomplete: false,
      waiting: [{ kind: 'person', id: service.people.ben!.id, name: 'Ben Okafor' }, ...sent.body.guests.map((g: { id: string; email: string }) => ({ kind: 'guest', id: g.id, name: g.email }))],
    });
    await joinWith((await inPlan('ben', '/connect', { device_id: randomUUID() })).body);
    expect((await inPlan('cleo', '/waiting')).body.waiting.map((w: { kind: string }) => w.kind)).toEqual(['guest', 'guest']);
    expect((await inPlan('cleo')).body.guests).toEqual(sent.body.guests.map((g: { id: string; email: string }) => ({ ...g, name: null, joined: false, open: false })));
    expect(tokenOf(raeLink)).not.toBe(tokenOf(mails.find((m) => m.recipient === 'sam@example.org')!.link));
  });

  it.each([
    ['no one', {}, 400, 'Choose someone to invite.'],
    ['a wrong address', { emails: ['not-an-address'] }, 400, 'This is not an email address: not-an-address.'],
    ['someone outside the workspace by name', { user_ids: [randomUUID()] }, 400, 'Only people of this workspace can be invited by name; invite others by email.'],
    ['more than 30', { emails: Array.from({ length: 31 }, (_, i) => `p${i}@example.org`) }, 400, 'Choose up to 30 people and guests.'],
    ['an open link beside people', { open_link: true, emails: ['x@example.org'] }, 400, 'Ask for the open link on its own, without people to invite.'],
  ])('refuses an invitation of %s, inviting nobody', async (_what, body, status, message) => {
    const before = (await inPlan('cleo')).body.guests.length;
    const refused = await inPlan('cleo', '/invites', body);
    expectErrorShape(refused, status, 'bad_request');
    expect(refused.body.message).toBe(message);
    expect((await inPlan('cleo')).body.guests).toHaveLength(before);
  });

  it('lets a guest see and join the meeting through a link without signing in, under a name and an identity of their own', async () => {
    const open = await inPlan('cleo', '/invites', { open_link: true });
    expect((await inPlan('ben', '/invites', { open_link: true })).body.open_url).toBe(open.body.open_url);
    const token = tokenOf(open.body.open_url);
    const view = await guest(token);
    expect(view.status).toBe(200);
    expect(view.body).toMatchObject({ title: 'Plan; Q3, "launch"', host: 'Cleo Marsh', ended: null, on: true, open: true, name: null, agenda: '' });

    for (const [name, message] of [['   ', 'Type your name to join, so people know who you are.'], ['x'.repeat(41), 'A name can be at most 40 characters.']]) {
      const refused = await guest(token, '/join', { name });
      expectErrorShape(refused, 400, 'bad_request');
      expect(refused.body.message).toBe(message);
    }
    const first = await guest(token, '/join', { name: '  Rae Moon ' });
    const second = await guest(token, '/join', { name: 'Sam' });
    expect(first.body.identity).toMatch(/^guest-[0-9a-f-]{36}$/);
    expect(second.body.identity).not.toBe(first.body.identity);
    const claims = await new TokenVerifier(KEY, SECRET).verify(first.body.token);
    expect(claims).toMatchObject({ sub: first.body.identity, name: 'Rae Moon', video: { room: `meeting-${plan}`, canPublish: true } });
    const client = await joinWith(first.body);
    expect((await inPlan('cleo')).body.guests.find((g: { open: boolean }) => g.open)).toMatchObject({ joined: true, name: 'Sam' });

    expectErrorShape(await guest(token, '/leave', { identity: `guest-${randomUUID()}` }), 404, 'not_found');
    expect((await guest(token, '/leave', { identity: first.body.identity })).status).toBe(204);
    expect((await client.next('leave')).value.reason).toBe(DisconnectReason.PARTICIPANT_REMOVED);
  });

  it('sends a member who opens a guest link to the meeting\'s page, and tells others they are not one', async () => {
    const token = tokenOf((await inPlan('cleo', '/invites', { open_link: true })).body.open_url);
    expect((await api(service.origin, `/guest/${token}/member`, { token: tokens.ada })).body).toEqual({ member: true, path: `/p/a1b2c3d4/meetings/${plan}` });
    expect((await api(service.origin, `/guest/${token}/member`, { token: tokens.gus })).body).toEqual({ member: false, path: null });
    expectErrorShape(await api(service.origin, `/guest/${token}/member`), 401, 'unauthorized');
  });

  it('cancels a link only for a host or its inviter: it stops working and its guests are taken out of the call', async () => {
    const open = (await inPlan('cleo')).body.guests.find((g: { open: boolean }) => g.open);
    const token = tokenOf((await inPlan('cleo', '/invites', { open_link: true })).body.open_url);
    const inCall = await joinWith((await guest(token, '/join', { name: 'Rae' })).body);

    expectErrorShape(await api(service.origin, `/meetings/${plan}/guests/${open.id}`, { token: tokens.fay, method: 'DELETE' }), 404, 'not_found');
    tokens.dev ??= await signIn('dev@moxlin.test');
    expectErrorShape(await inPlan('dev', `/guests/${open.id}`, undefined, 'DELETE'), 403, 'forbidden');
    expect((await inPlan('ada', `/guests/${open.id}`, undefined, 'DELETE')).status).toBe(204);
    expect((await inCall.next('leave')).value.reason).toBe(DisconnectReason.PARTICIPANT_REMOVED);

    for (const answer of [await guest(token), await guest(token, '/join', { name: 'Rae' }), await guest(token, '/calendar')]) {
      expectErrorShape(answer, 404, 'not_found');
      expect(answer.body.message).toBe('This link is not valid any more.');
    }
    expect((await inPlan('cleo')).body.guests.some((g: { open: boolean }) => g.open)).toBe(false);
    expectErrorShape(await inPlan('ada', `/guests/${open.id}`, undefined, 'DELETE'), 404, 'not_found');
    // A fresh link is a new one; the cancelled one stays dead.
    expect(tokenOf((await inPlan('cleo', '/invites', { open_link: true })).body.open_url)).not.toBe(token);
  });

  it('serves the meeting as a calendar file, leading members to its page and guests to their link', async () => {
    const file = await inPlan('ben', '/calendar');
    expect(file.status).toBe(200);
    expect(file.headers.get('content-type')).toBe('text/calendar; charset=utf-8');
    expect(file.headers.get('content-disposition')).toBe("attachment; filename*=UTF-8''Plan%20Q3%20launch.ics");
    const start = (await inPlan('ben')).body.meeting.scheduled_for as string;
    const stamp = (ms: number) => new Date(ms).toISOString().replace(/[-:]|\.\d{3}/g, '');
    // Lines over 75 octets are folded: a line break and a space, removed again to read them.
    const raw = (file.body as string).split('\r\n');
    expect(raw.filter((l) => Buffer.byteLength(l) > 75)).toEqual([]);
    const lines = (file.body as string).replaceAll('\r\n ', '').split('\r\n');
    expect(lines).toEqual(expect.arrayContaining([
      'BEGIN:VEVENT', `DTSTART:${stamp(Date.parse(start))}`, `DTEND:${stamp(Date.parse(start) + 3_600_000)}`,
      'SUMMARY:Plan\\; Q3\\, "launch"', `DESCRIPTION:Join the meeting: ${service.settings.webAppOrigin}/p/a1b2c3d4/meetings/${plan}`, `URL:${service.settings.webAppOrigin}/p/a1b2c3d4/meetings/${plan}`,
    ]));
    const guestToken = tokenOf(service.mailbox!.list().find((m) => m.recipient === 'sam@example.org')!.link);
    expect((await guest(guestToken, '/calendar')).body.replaceAll('\r\n ', '')).toContain(`URL:${service.settings.webAppOrigin}/meet/${guestToken}\r\n`);
    // The seeded meeting has no time set: nothing to put in a calendar.
    expectErrorShape(await api(service.origin, `/meetings/${seedId('meeting:design-review')}/calendar`, { token: tokens.ada }), 409, 'conflict');
  });

  it('takes guests out when a host ends the meeting; links then show it ended and let nobody in', async () => {
    const token = tokenOf((await inPlan('cleo', '/invites', { open_link: true })).body.open_url);
    const inCall = await joinWith((await guest(token, '/join', { name: 'Rae' })).body);
    expect((await inPlan('cleo', '/end', undefined, 'POST')).status).toBe(204);
    expect((await inCall.next('leave')).value.reason).toBe(DisconnectReason.ROOM_DELETED);
    expect((await guest(token)).body.ended).toEqual(expect.any(String));
    expectErrorShape(await guest(token, '/join', { name: 'Rae' }), 409, 'conflict');
    expectErrorShape(await inPlan('cleo', '/invites', { emails: ['late@example.org'] }), 409, 'conflict');
  });
});

describe('the media server link', () => {
  it('answers with a sentence, not an exception, when the media server cannot be reached', async () => {
    const unreachable = new MediaServer({ ...media, url: 'ws://127.0.0.1:9' });
    const outcome = await unreachable.ensureRoom('meeting-x');
    expect(outcome).toEqual({ ok: false, failure: { status: 502, code: 'internal', message: 'The call service could not be reached. Try again in a moment.' } });
  });
});
