import { describe, expect, it } from 'vitest';
import { DataPacket, UserPacket, VideoQuality } from '@livekit/protocol';
import { ActiveSpeakers, audioLevelOf } from './activeSpeakers.js';
import { dataRecipients, stampSender } from './dataRouting.js';
import { chooseLayer, DEFAULT_WISH, KeyFrameThrottle, qualityOfRid, type Layer } from './layers.js';
import { parseOfferSections } from './offerSections.js';
import { startsVp8KeyFrame } from './vp8.js';

const ada = { sid: 'PA_a', identity: 'ada~1' };
const ben = { sid: 'PA_b', identity: 'ben~1' };
const cleo = { sid: 'PA_c', identity: 'cleo~1' };
const room = [ada, ben, cleo];

describe('data packet routing', () => {
  it.each([
    ['everyone else when nobody is named', {}, [ben, cleo]],
    ['the named identities', { destinationIdentities: ['cleo~1'] }, [cleo]],
    ['never the sender, even when named', { destinationIdentities: ['ada~1', 'ben~1'] }, [ben]],
    ['nobody for names not in the room', { destinationIdentities: ['gone~9'] }, []],
    ['names on the user payload (older clients)', { user: { destinationIdentities: ['ben~1'] } }, [ben]],
    ['sids on the user payload', { user: { destinationSids: ['PA_c'] } }, [cleo]],
  ])('reaches %s', (_case, shape, expected) => {
    const packet = new DataPacket({
      destinationIdentities: 'destinationIdentities' in shape ? shape.destinationIdentities : [],
      value: { case: 'user', value: new UserPacket({ payload: new Uint8Array([1]), ...('user' in shape ? shape.user : {}) }) },
    });
    expect(dataRecipients(packet, ada, room)).toEqual(expected);
  });

  it('sends server data to everyone, the sender fields empty whatever the packet claimed', () => {
    const packet = new DataPacket({ participantIdentity: 'forged', value: { case: 'user', value: new UserPacket({ participantIdentity: 'forged' }) } });
    expect(dataRecipients(packet, null, room)).toEqual(room);
    stampSender(packet, null);
    expect([packet.participantIdentity, packet.value.case === 'user' && packet.value.value.participantIdentity]).toEqual(['', '']);
    stampSender(packet, ben);
    expect([packet.participantIdentity, packet.participantSid]).toEqual(['ben~1', 'PA_b']);
  });
});

describe('simulcast layer choice', () => {
  const layers: Layer[] = [
    { rid: 'q', quality: VideoQuality.LOW, width: 320, height: 180 },
    { rid: 'h', quality: VideoQuality.MEDIUM, width: 640, height: 360 },
    { rid: 'f', quality: VideoQuality.HIGH, width: 1280, height: 720 },
  ];
  const all = new Set(['q', 'h', 'f']);
  it.each([
    ['the smallest layer covering a small element', all, { width: 320, height: 180 }, 'q'],
    ['the next layer up for an element between layers', all, { width: 400, height: 225 }, 'h'],
    ['the largest layer for a larger element', all, { width: 1920, height: 1080 }, 'f'],
    ['a portrait element by its long side', all, { width: 180, height: 320 }, 'q'],
    ['the asked quality without a size', all, { quality: VideoQuality.MEDIUM }, 'h'],
    ['the largest arriving layer when the wanted one paused', new Set(['q', 'h']), { width: 1280, height: 720 }, 'h'],
    ['nothing when disabled', all, { disabled: true }, null],
    ['nothing when no layer arrives', new Set<string>(), {}, null],
  ])('%s', (_case, active, wish, rid) => {
    expect(chooseLayer(layers, active, { ...DEFAULT_WISH, ...wish })).toBe(rid);
  });

  it.each([
    ['q', 0, 3, VideoQuality.LOW], ['h', 1, 3, VideoQuality.MEDIUM], ['f', 2, 3, VideoQuality.HIGH],
    ['r0', 0, 2, VideoQuality.MEDIUM], ['r1', 1, 2, VideoQuality.HIGH],
  ])('rid %s (%i of %i) is quality %i', (rid, index, count, quality) => {
    expect(qualityOfRid(rid, index, count)).toBe(quality);
  });

  it('lets one key-frame request per layer through each interval', () => {
    const throttle = new KeyFrameThrottle(500);
    const allowed = [[0, 'q'], [100, 'q'], [120, 'h'], [499, 'q'], [500, 'q'], [700, 'h']].map(([at, rid]) => throttle.allow(rid as string, at as number));
    expect(allowed).toEqual([true, false, true, false, true, true]);
  });
});

describe('active speakers', () => {
  const options = { activeLevel: 40, minShare: 0.3, windowMs: 500, holdMs: 800 };
  it('reports a participant who starts, keeps and stops speaking, holding through short pauses', () => {
    const speakers = new ActiveSpeakers(options);
    const changes: string[] = [];
    const at = (ms: number, level: number | null) => {
      if (level !== null) speakers.hear('PA_a', level, ms);
      for (const c of speakers.update(ms)) changes.push(`${ms}:${c.active ? 'on' : 'off'}`);
    };
    for (let t = 0; t < 400; t += 20) at(t, 127); // silence
    for (let t = 400; t < 1000; t += 20) at(t, 20); // speech
    for (let t = 1000; t < 1300; t += 20) at(t, 127); // a breath
    for (let t = 1300; t < 1500; t += 20) at(t, 25);
    for (let t = 1500; t < 3500; t += 20) at(t, 127);
    // On once 30 % of the half-second window is speech (140 ms in); off 800 ms after the window
    // last held enough speech (1840 ms); the breath at 1000-1300 ms changes nothing.
    expect(changes).toEqual(['540:on', '2640:off']);
  });

  it('gives loudness between 0 and 1 and forgets a participant who leaves', () => {
    const speakers = new ActiveSpeakers(options);
    speakers.hear('PA_b', 6, 0);
    const [on] = speakers.update(0);
    expect(on?.active).toBe(true);
    expect(on?.level).toBeGreaterThan(0.4);
    expect(on?.level).toBeLessThanOrEqual(1);
    expect(speakers.forget('PA_b')).toEqual([{ sid: 'PA_b', level: 0, active: false }]);
    expect(speakers.update(10)).toEqual([]);
  });

  it('reads the level from the extension byte, ignoring the voice flag', () => {
    expect([audioLevelOf(new Uint8Array([0x80 | 30])), audioLevelOf(new Uint8Array([127])), audioLevelOf(new Uint8Array([]))]).toEqual([30, 127, undefined]);
  });
});

describe('VP8 key frames', () => {
  it.each([
    ['a key frame with a 15-bit picture id', [0x90, 0x80, 0x80, 0x01, 0x10], true],
    ['a delta frame', [0x90, 0x80, 0x80, 0x01, 0x11], false],
    ['a key frame without extensions', [0x10, 0x00], true],
    ['a key frame with picture id, TL0PICIDX and TID', [0x90, 0xe0, 0x05, 0x07, 0x20, 0x00], true],
    ['a continuation packet', [0x80, 0x80, 0x05, 0x10], false],
    ['a later partition', [0x11, 0x00], false],
    ['an empty payload', [], false],
    ['a truncated descriptor', [0x90], false],
  ])('%s', (_case, bytes, key) => {
    expect(startsVp8KeyFrame(new Uint8Array(bytes))).toBe(key);
  });
});

describe('reading a client offer', () => {
  const offer = [
    'v=0', 'o=- 1 2 IN IP4 127.0.0.1', 's=-', 't=0 0', 'a=group:BUNDLE 0 1 2 3',
    'm=audio 9 UDP/TLS/RTP/SAVPF 111', 'a=mid:0', 'a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level', 'a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid',
    'a=sendonly', 'a=msid:stream-a mic-cid', 'a=rtpmap:111 opus/48000/2',
    'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=mid:1', 'a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid', 'a=sendonly', 'a=msid:stream-v cam-cid',
    'a=rid:q send', 'a=rid:h send', 'a=rid:f send', 'a=simulcast:send q;h;f',
    'm=video 9 UDP/TLS/RTP/SAVPF 96', 'a=mid:2', 'a=recvonly',
    'm=video 0 UDP/TLS/RTP/SAVPF 96', 'a=mid:3', 'a=inactive', 'a=msid:stream-s old-screen',
    'm=application 9 UDP/DTLS/SCTP webrtc-datachannel', 'a=mid:4',
  ].join('\r\n');

  it('finds each section\'s client track, whether it sends, its rids and the audio-level id', () => {
    expect(parseOfferSections(offer)).toEqual([
      { mid: '0', kind: 'audio', cid: 'mic-cid', sending: true, rids: [], audioLevelExtId: 1 },
      { mid: '1', kind: 'video', cid: 'cam-cid', sending: true, rids: ['q', 'h', 'f'], audioLevelExtId: undefined },
      { mid: '2', kind: 'video', cid: '', sending: false, rids: [], audioLevelExtId: undefined },
      { mid: '3', kind: 'video', cid: 'old-screen', sending: false, rids: [], audioLevelExtId: undefined },
      { mid: '4', kind: 'application', cid: '', sending: true, rids: [], audioLevelExtId: undefined },
    ]);
  });
});
