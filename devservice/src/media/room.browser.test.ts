/**
 * The media room with the real livekit-client 2.23.0 in Debian's Chromium (fake camera and
 * microphone): both signal paths, media decoding on the other side, data with destinations,
 * mute, screen share, participant info, grants, room control, a resumed session and a restart.
 */
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { DataPacket_Kind, DisconnectReason } from '@livekit/protocol';
import { AccessToken, RoomServiceClient, type VideoGrant } from 'livekit-server-sdk';
import { startMediaRoomServer, type MediaRoomServer } from './server.js';
import { launchCallBrowser, until, type CallBrowser, type CallPage } from './testing/callPages.js';

const KEY = 'browser-test-key';
const SECRET = 'browser-test-secret-browser-test-secret';
const ROOM = 'meeting-browser';
const MEDIA_LIMIT_MS = 60_000;

interface Inbound { packets: number; framesDecoded: number; width: number; samples: number }
interface Seen { events: string[]; data: { from: string | null; text: string; topic: string | null }[]; speakers: string[][] }
interface Remote { identity: string; name: string; metadata: string; attributes: Record<string, string>; tracks: { source: string; muted: boolean; subscribed: boolean }[] }

async function token(identity: string, video: VideoGrant = {}, ttl?: number) {
  const t = new AccessToken(KEY, SECRET, { identity, name: identity.toUpperCase(), ttl });
  t.addGrant({ roomJoin: true, room: ROOM, ...video });
  return t.toJwt();
}

const seen = (p: CallPage) => p.run<Seen>('seen');
const inbound = (p: CallPage, from: string, source: string) => p.run<Inbound | null>('inbound', from, source);

/** Waits until `viewer` decodes more video frames (or audio samples) of `from` than it had. */
async function flowing(viewer: CallPage, from: string, source: string, sender?: CallPage) {
  try {
    return await decodes(viewer, from, source);
  } catch (error) {
    // Say what the sending side did, so a failure tells the room's fault from the sender's.
    const sent = sender ? JSON.stringify(await sender.run('outbound', source)) : 'not asked';
    throw new Error(`${(error as Error).message}; ${from} sent ${sent}`);
  }
}

async function decodes(viewer: CallPage, from: string, source: string) {
  const field = source === 'microphone' ? 'samples' : 'framesDecoded';
  const first = await until(`${viewer.identity} receives ${from}'s ${source}`, () => inbound(viewer, from, source), (s) => (s?.[field] ?? 0) > 0, MEDIA_LIMIT_MS);
  return until(`${from}'s ${source} keeps decoding at ${viewer.identity}`, () => inbound(viewer, from, source), (s) => (s?.[field] ?? 0) > first![field] + (field === 'samples' ? 4800 : 5), MEDIA_LIMIT_MS);
}

const sawEvent = (p: CallPage, event: string, limitMs = MEDIA_LIMIT_MS) =>
  until(`${p.identity} sees ${event}`, () => seen(p), (s) => s.events.includes(event), limitMs);

describe('the media room with livekit-client in Chromium', () => {
  let dir: string;
  let server: MediaRoomServer;
  let port = 0;
  let browser: CallBrowser;
  let control: RoomServiceClient;
  let alice: CallPage;
  let bob: CallPage;
  let gina: CallPage;
  let hal: CallPage;
  const joinTimes: number[] = [];

  const startRoom = async () => {
    server = await startMediaRoomServer({
      host: '127.0.0.1', port, apiKey: KEY, apiSecret: SECRET, recordsFile: join(dir, 'rooms.json'), autoCreate: false,
      departureTimeoutMs: 15_000, log: () => undefined,
    });
    port = server.port;
    control = new RoomServiceClient(server.url.replace('ws:', 'http:'), KEY, SECRET, { failover: false });
  };

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), 'media-room-browser-'));
    await startRoom();
    await control.createRoom({ name: ROOM });
    browser = await launchCallBrowser();
  }, 60_000);

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    rmSync(dir, { recursive: true, force: true });
    if (joinTimes.length) console.log(`media room: connect took ${joinTimes.join(', ')} ms`);
  });

  it('lets two participants publish camera and microphone on the single-connection path and decode each other', async () => {
    alice = await browser.open('alice');
    bob = await browser.open('bob');
    joinTimes.push((await alice.run<{ connectMs: number }>('join', server.url, await token('alice', { canUpdateOwnMetadata: true }))).connectMs);
    await alice.run('publish');
    joinTimes.push((await bob.run<{ connectMs: number }>('join', server.url, await token('bob'))).connectMs);
    await bob.run('publish');
    await flowing(bob, 'alice', 'camera', alice);
    await flowing(bob, 'alice', 'microphone', alice);
    await flowing(alice, 'bob', 'camera', bob);
    await flowing(alice, 'bob', 'microphone', bob);
    // The room rates connections from the packets it lost: on loopback, excellent, but good or
    // poor when the machine is so loaded that the room's socket drops some. What matters here is
    // that the rating reaches the clients, and that a publisher whose media flows is not "lost".
    const rated = (p: CallPage, who: string) =>
      until(`${p.identity} learns ${who}'s connection quality`, () => seen(p), (s) => s.events.some((e) => /^quality:(\w+)=(excellent|good|poor)$/.exec(e)?.[1] === who), MEDIA_LIMIT_MS);
    await rated(bob, 'alice');
    await rated(alice, 'alice');
  }, 180_000);

  it('forwards the simulcast layer that fits the element showing it, switching when the element grows', async () => {
    // Adaptive stream asks for the 320x180 element's size: the room forwards a low layer.
    const small = await until('bob gets a small layer of alice', () => inbound(bob, 'alice', 'camera'), (s) => (s?.width ?? 0) > 0, MEDIA_LIMIT_MS);
    expect(small!.width).toBeLessThanOrEqual(320);
    expect(await bob.run('resize', 'alice', 'camera', 1280, 720)).toBe(true);
    const large = await until('bob gets a larger layer of alice', () => inbound(bob, 'alice', 'camera'), (s) => (s?.width ?? 0) > small!.width, MEDIA_LIMIT_MS)
      .catch(async (error: Error) => {
        throw new Error(`${error.message}; alice sent ${JSON.stringify(await alice.run('outbound', 'camera'))}`);
      });
    const decoded = large!.framesDecoded;
    await until('the larger layer keeps decoding', () => inbound(bob, 'alice', 'camera'), (s) => (s?.framesDecoded ?? 0) > decoded + 5, MEDIA_LIMIT_MS);
    await bob.run('resize', 'alice', 'camera', 320, 180);
  }, 180_000);

  it('carries data to everyone or to the named identities only, and data the service sends', async () => {
    const carol = await browser.open('carol');
    try {
      joinTimes.push((await carol.run<{ connectMs: number }>('join', server.url, await token('carol'))).connectMs);
      await sawEvent(alice, 'joined:carol');
      await alice.run('send', 'only-for-bob', { destinationIdentities: ['bob'] });
      await alice.run('send', 'for-everyone');
      await control.sendData(ROOM, new TextEncoder().encode('service-notice'), DataPacket_Kind.RELIABLE, { destinationIdentities: ['carol'], topic: 'notice' });
      // Reliable data arrives in order, so once "for-everyone" is there, "only-for-bob" would be too.
      const atCarol = await until('carol gets the broadcast and the notice', () => seen(carol), (s) => s.data.some((d) => d.text === 'for-everyone') && s.data.some((d) => d.text === 'service-notice'), MEDIA_LIMIT_MS);
      const atBob = await until('bob gets both', () => seen(bob), (s) => s.data.some((d) => d.text === 'for-everyone'), MEDIA_LIMIT_MS);
      expect(atCarol.data.map((d) => d.text)).not.toContain('only-for-bob');
      expect(atCarol.data).toContainEqual({ from: null, text: 'service-notice', topic: 'notice' });
      expect(atBob.data.filter((d) => d.from === 'alice').map((d) => d.text)).toEqual(['only-for-bob', 'for-everyone']);
      expect(atBob.data.map((d) => d.text)).not.toContain('service-notice');
    } finally {
      await carol.run('leave');
      await carol.page.context().close();
    }
    await sawEvent(bob, 'left:carol');
  }, 180_000);

  it('shows mute state, a screen share and its unpublishing, active speakers and participant info to the others', async () => {
    await alice.run('setEnabled', 'microphone', false);
    await sawEvent(bob, 'muted:alice/microphone');
    await alice.run('setEnabled', 'microphone', true);
    await sawEvent(bob, 'unmuted:alice/microphone');

    await alice.run('publishCanvas');
    await sawEvent(bob, 'subscribed:alice/screen_share');
    await flowing(bob, 'alice', 'screen_share', alice);
    await alice.run('unpublish', 'screen_share');
    await sawEvent(bob, 'unpublished:alice/screen_share');

    // Chromium's fake microphone beeps; the audio-level extension makes that speech.
    await until('bob hears alice speaking', () => seen(bob), (s) => s.speakers.some((list) => list.includes('alice')), MEDIA_LIMIT_MS);

    await alice.run('setInfo', { name: 'Alice A.', metadata: '{"avatar":"https://a.test/a.png"}', attributes: { hand: 'up' } });
    const remote = await until('bob sees alice\'s new info', () => bob.run<Remote[]>('remotes'), (list) => list.some((r) => r.identity === 'alice' && r.attributes.hand === 'up' && r.name === 'Alice A.'), MEDIA_LIMIT_MS);
    expect(remote.find((r) => r.identity === 'alice')?.metadata).toBe('{"avatar":"https://a.test/a.png"}');
    // Bob's token does not grant updating his own metadata.
    await expect(bob.run('setInfo', { metadata: 'not allowed' })).rejects.toThrow();
  }, 240_000);

  it('refuses what tokens do not allow: publishing without canPublish, data without canPublishData, expired tokens and other rooms', async () => {
    const dave = await browser.open('dave');
    try {
      await dave.run('join', server.url, await token('dave', { canPublish: false, canPublishData: false }));
      await expect(dave.run('publish', { audio: true, video: false })).rejects.toThrow(/insufficient permissions/);
      await dave.run('send', 'from-dave');
      const room = server.media.rooms.get(ROOM)!;
      await until('the room drops dave\'s data', async () => room.participants.get('dave')?.droppedData ?? 0, (n) => n >= 1, MEDIA_LIMIT_MS);
      expect((await seen(alice)).data.map((d) => d.text)).not.toContain('from-dave');
      expect((await alice.run<Remote[]>('remotes')).find((r) => r.identity === 'dave')?.tracks).toEqual([]);
    } finally {
      await dave.run('leave');
      await dave.page.context().close();
    }

    const eve = await browser.open('eve');
    try {
      await expect(eve.run('join', server.url, await token('eve', {}, -60))).rejects.toThrow(/invalid token|401|expired/i);
      const other = new AccessToken(KEY, SECRET, { identity: 'eve' });
      other.addGrant({ roomJoin: true, room: 'meeting-never-made' });
      await expect(eve.run('join', server.url, await other.toJwt())).rejects.toThrow(/requested room does not exist/);
    } finally {
      await eve.page.context().close();
    }
  }, 180_000);

  it('reaches clients with the service\'s mute, recording flag and removal', async () => {
    const aliceMic = (await control.getParticipant(ROOM, 'alice')).tracks.find((t) => t.source === 2 /* MICROPHONE */);
    expect(aliceMic).toBeDefined();
    await control.mutePublishedTrack(ROOM, 'alice', aliceMic!.sid, true);
    await sawEvent(bob, 'muted:alice/microphone');
    await until('alice\'s own microphone is muted', () => alice.run<{ tracks: { source: string; muted: boolean }[] }>('local'), (l) => l.tracks.some((t) => t.source === 'microphone' && t.muted), MEDIA_LIMIT_MS);
    await alice.run('setEnabled', 'microphone', true);
    await sawEvent(bob, 'unmuted:alice/microphone');

    const setRecording = async (active: boolean) => {
      const admin = new AccessToken(KEY, SECRET, { identity: 'service', ttl: 60 });
      admin.addGrant({ roomAdmin: true, roomRecord: true, room: ROOM });
      const answer = await fetch(`${server.url.replace('ws:', 'http:')}/twirp/moxlin.MediaRoom/SetRecording`, {
        method: 'POST', headers: { authorization: `Bearer ${await admin.toJwt()}`, 'content-type': 'application/json' }, body: JSON.stringify({ room: ROOM, active }),
      });
      expect(answer.status).toBe(200);
    };
    await setRecording(true);
    await sawEvent(bob, 'recording:true');
    await setRecording(false);
    await sawEvent(bob, 'recording:false');

    const frank = await browser.open('frank');
    try {
      await frank.run('join', server.url, await token('frank'));
      await sawEvent(bob, 'joined:frank');
      await control.removeParticipant(ROOM, 'frank');
      await sawEvent(frank, `disconnected:${DisconnectReason.PARTICIPANT_REMOVED}`);
      await sawEvent(bob, 'left:frank');
    } finally {
      await frank.page.context().close();
    }
  }, 180_000);

  it('resumes a session whose signal connection dropped, without the others seeing a leave', async () => {
    const before = (await inbound(alice, 'bob', 'camera'))!.framesDecoded;
    const bobInRoom = server.media.rooms.get(ROOM)!.participants.get('bob')!;
    bobInRoom.link.close();
    await sawEvent(bob, 'reconnected');
    expect(server.media.rooms.get(ROOM)!.participants.get('bob')).toBe(bobInRoom);
    await until('alice still decodes bob', () => inbound(alice, 'bob', 'camera'), (s) => (s?.framesDecoded ?? 0) > before + 10, MEDIA_LIMIT_MS);
    await flowing(bob, 'alice', 'camera', alice);
    expect((await seen(alice)).events).not.toContain('left:bob');
  }, 180_000);

  it('survives the media room restarting mid-call: both clients rejoin and decode each other again', async () => {
    for (const p of [alice, bob]) {
      await p.run('leave');
      await p.page.context().close();
    }
    // A rejoin makes the SDK re-open a camera it made itself; Chromium's fake camera, re-opened,
    // now and then delivers no frames at all (both pages of a browser at once). These two send a
    // drawn canvas as their camera, which the SDK republishes as it is, and the fake microphone.
    gina = await browser.open('gina');
    hal = await browser.open('hal');
    for (const p of [gina, hal]) {
      await p.run('join', server.url, await token(p.identity));
      await p.run('publishCanvas', 'camera');
      await p.run('publish', { audio: true, video: false });
    }
    await flowing(hal, 'gina', 'camera', gina);
    await flowing(gina, 'hal', 'camera', hal);

    await server.close();
    await startRoom();
    await sawEvent(gina, 'reconnected', 90_000);
    await sawEvent(hal, 'reconnected', 90_000);
    await flowing(hal, 'gina', 'camera', gina);
    await flowing(gina, 'hal', 'camera', hal);
    await flowing(gina, 'hal', 'microphone', hal);
  }, 240_000);

  it('ends the room for everyone when the service deletes it', async () => {
    await control.deleteRoom(ROOM);
    await sawEvent(gina, `disconnected:${DisconnectReason.ROOM_DELETED}`);
    await sawEvent(hal, `disconnected:${DisconnectReason.ROOM_DELETED}`);
  }, 120_000);
});

describe('the two-connection signal path (/rtc)', () => {
  it('carries media and data between two clients that use it', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'media-room-v0-'));
    const server = await startMediaRoomServer({ host: '127.0.0.1', port: 0, apiKey: KEY, apiSecret: SECRET, recordsFile: null, autoCreate: true, departureTimeoutMs: 5000, log: () => undefined });
    const browser = await launchCallBrowser();
    try {
      const [ann, ben] = [await browser.open('ann'), await browser.open('ben')];
      for (const p of [ann, ben]) {
        await p.run('join', server.url, await token(p.identity), { singlePeerConnection: false });
        await p.run('publish');
      }
      await flowing(ben, 'ann', 'camera', ann);
      await flowing(ann, 'ben', 'camera', ben);
      await flowing(ann, 'ben', 'microphone', ben);
      await ann.run('send', 'over-v0', { destinationIdentities: ['ben'] });
      await until('ben gets ann\'s data', () => seen(ben), (s) => s.data.some((d) => d.text === 'over-v0' && d.from === 'ann'), MEDIA_LIMIT_MS);
      expect(server.media.rooms.get(ROOM)?.participants.get('ann')?.path).toBe('v0');
    } finally {
      await browser.close();
      await server.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }, 240_000);
});
