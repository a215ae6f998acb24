// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createCallEngine } from './engine';
import type { ChoiceStore } from './storedChoices';
import { deferred, FakeRoom, rooms, scriptedSdk } from './testing/scriptedRoom';
import type { CallEngine, CallMessage, JoinOptions } from './types';
import {
  BLOCKED_BROWSER,
  COMPANION_REFUSAL,
  DEVICE_FAILED,
  DEVICE_REFUSED,
  DID_NOT_WORK,
  JOIN_REFUSED,
  JOIN_UNREACHABLE,
  MEDIA_INTERRUPTED,
} from './wording';

const URL_ = 'ws://room.test';
const VIDEO: JoinOptions = { mic: true, cam: true, speak: true };

class MemoryStore implements ChoiceStore {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

let store: MemoryStore;
let present: { kind: string; deviceId: string }[];
let engine: CallEngine;

const newEngine = (desktop = false) =>
  createCallEngine({ loadSdk: async () => scriptedSdk, user: () => 'u1', store, desktop, listDevices: async () => present });

/** Waits until the engine has created its `n`th room and returns it. */
async function roomNumber(n: number): Promise<FakeRoom> {
  await vi.waitFor(() => expect(rooms.length).toBeGreaterThanOrEqual(n));
  return rooms[n - 1]!;
}

/** Joins and lets the room connect; resolves with the live room. */
async function joinLive(options: JoinOptions = VIDEO): Promise<FakeRoom> {
  const joined = engine.join(URL_, 'tok', options);
  const room = await roomNumber(rooms.length + 1);
  room.connection.resolve();
  expect(await joined).toBe(true);
  return room;
}

beforeEach(() => {
  rooms.length = 0;
  store = new MemoryStore();
  present = [];
  engine = newEngine();
});

afterEach(() => {
  engine.dispose();
  vi.useRealTimers();
});

describe('joining', () => {
  it('creates the room with exactly the call options and only stored devices that still exist', async () => {
    store.setItem('moxlin.call.camera.u1.devices', JSON.stringify({ audioinput: 'gone-mic', videoinput: 'cam-2', audiooutput: 'spk-1' }));
    present = [
      { kind: 'videoinput', deviceId: 'cam-2' },
      { kind: 'audiooutput', deviceId: 'spk-1' },
      { kind: 'audioinput', deviceId: 'mic-1' },
    ];
    const joined = engine.join(URL_, 'tok', { ...VIDEO, devices: { audiooutput: 'spk-9' } });
    const room = await roomNumber(1);
    expect(room.options).toEqual({
      adaptiveStream: true,
      dynacast: true,
      publishDefaults: { screenShareEncoding: { maxBitrate: 3_000_000, maxFramerate: 15 } },
      audioCaptureDefaults: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      videoCaptureDefaults: { resolution: { width: 1280, height: 720, frameRate: 30, aspectRatio: 16 / 9 }, deviceId: 'cam-2' },
      audioOutput: { deviceId: 'spk-9' },
    });
    expect(engine.state().status).toBe('connecting');
    room.connection.resolve();
    expect(await joined).toBe(true);
    expect(room.connectedTo).toEqual([[URL_, 'tok']]);
    const state = engine.state();
    expect(state.status).toBe('live');
    expect(state.mic.on && state.cam.on).toBe(true);
    expect(state.me).toMatchObject({ identity: 'me~dev-1', userId: 'me', local: true, name: 'Someone' });
  });

  it('lets the camera choice of the last call win over the join asking for video, and a listener-only join publish nothing', async () => {
    store.setItem('moxlin.call.camera.u1', '0');
    const room = await joinLive(VIDEO);
    expect(room.localParticipant.calls).toEqual([{ source: 'microphone', on: true }]);
    expect(engine.state().cam.on).toBe(false);

    const silent = await joinLive({ mic: true, cam: true, speak: false });
    expect(silent.localParticipant.calls).toEqual([]);
    expect(room.disconnects).toBe(1);
  });

  it('stores the camera turned off in a call, so the next video join starts with it off', async () => {
    const first = await joinLive(VIDEO);
    await engine.flip('cam');
    expect(first.localParticipant.isCameraEnabled).toBe(false);
    expect(store.getItem('moxlin.call.camera.u1')).toBe('0');
    const second = await joinLive(VIDEO);
    expect(second.localParticipant.isCameraEnabled).toBe(false);
    expect(second.localParticipant.isMicrophoneEnabled).toBe(true);
  });

  const failures: [string, Error, string][] = [
    ['a 401 answer', new Error('could not connect: 401 Unauthorized'), JOIN_REFUSED],
    ['an expired token', new Error('invalid token: expired'), JOIN_REFUSED],
    ['an unreachable room', new Error('could not establish signal connection: Failed to fetch'), JOIN_UNREACHABLE],
  ];
  it.each(failures)('after %s, goes back to idle with its sentence and drops the room', async (_what, error, problem) => {
    const joined = engine.join(URL_, 'tok', VIDEO);
    const room = await roomNumber(1);
    room.connection.reject(error);
    expect(await joined).toBeUndefined();
    expect(engine.state()).toMatchObject({ status: 'idle', problem, people: [] });
    expect(room.disconnects).toBe(1);
    expect(document.querySelector('[data-call-audio]')).toBeNull();
  });

  it('stays in the call when the microphone is blocked, saying so', async () => {
    const joined = engine.join(URL_, 'tok', VIDEO);
    const room = await roomNumber(1);
    room.localParticipant.script.microphone = async () => {
      throw new DOMException('Permission denied', 'NotAllowedError');
    };
    room.connection.resolve();
    expect(await joined).toBe(true);
    expect(engine.state()).toMatchObject({ status: 'live', problem: BLOCKED_BROWSER });
    expect(engine.state().cam.on).toBe(true);
  });
});

describe('generations', () => {
  it('abandons a superseded join: its room is dropped when it connects and never touches the call that replaced it', async () => {
    const first = engine.join(URL_, 'old', VIDEO);
    const oldRoom = await roomNumber(1);
    const second = engine.join(URL_, 'new', VIDEO);
    const newRoom = await roomNumber(2);
    expect(oldRoom.disconnects).toBe(1);
    newRoom.connection.resolve();
    expect(await second).toBe(true);

    oldRoom.connection.resolve();
    expect(await first).toBeUndefined();
    // The old room's late events change nothing of the new call.
    oldRoom.emit('reconnecting');
    oldRoom.emit('disconnected');
    oldRoom.receive(oldRoom.arrive('x~1'), '{"k":"hand","up":true}');
    expect(engine.state()).toMatchObject({ status: 'live', reconnecting: false, problem: null });
    expect(engine.state().people.map((p) => p.identity)).toEqual(['me~dev-1']);
    expect(oldRoom.localParticipant.calls).toEqual([]);
    expect(newRoom.disconnects).toBe(0);
  });

  it('ends a join that was left before it connected, disconnecting its room when the connect returns', async () => {
    const joined = engine.join(URL_, 'tok', VIDEO);
    const room = await roomNumber(1);
    await engine.leave();
    expect(engine.state().status).toBe('ended');
    room.connection.resolve();
    expect(await joined).toBeUndefined();
    expect(room.disconnects).toBeGreaterThanOrEqual(1);
    expect(engine.state().status).toBe('ended');
    expect(room.localParticipant.calls).toEqual([]);
  });

  it('creates no room for a join left while it was still choosing devices', async () => {
    const listing = deferred<{ kind: string; deviceId: string }[]>();
    engine = createCallEngine({ loadSdk: async () => scriptedSdk, store, listDevices: () => listing.promise });
    const joined = engine.join(URL_, 'tok', VIDEO);
    await engine.leave();
    listing.resolve([]);
    expect(await joined).toBeUndefined();
    expect(rooms).toEqual([]);
  });

  it('forgets what belonged to the last attempt: each join counts a new one', async () => {
    await joinLive();
    const before = engine.state().attempt;
    await joinLive();
    expect(engine.state().attempt).toBe(before + 1);
  });
});

describe('in the call', () => {
  it('follows the room: people, reconnecting, call sound and a disconnect that ends the call', async () => {
    const room = await joinLive();
    const ann = room.arrive('ann~d2', 'Ann');
    ann.metadata = '{"avatar":"https://a.test/ann.png"}';
    const annMic = ann.publish(room, 'microphone');
    expect(engine.state().people.map((p) => [p.identity, p.local])).toEqual([
      ['me~dev-1', true],
      ['ann~d2', false],
    ]);
    expect(engine.state().people[1]).toMatchObject({ name: 'Ann', avatar: 'https://a.test/ann.png', mic: { published: true, muted: false } });
    expect(document.querySelector('[data-call-audio]')?.contains(annMic.attached[0]!)).toBe(true);

    // A tile shows Ann's camera; when Ann stops both, the sound element goes, the tile stays.
    ann.publish(room, 'camera');
    const tile = document.body.appendChild(document.createElement('video'));
    const detach = engine.state().people[1]!.cam.source!.attach(tile);
    const sound = annMic.attached[0]!;
    ann.unpublish(room, 'camera');
    ann.unpublish(room, 'microphone');
    expect([sound.isConnected, tile.isConnected]).toEqual([false, true]);
    expect(engine.state().people[1]).toMatchObject({ mic: { published: false }, cam: { published: false } });
    detach();

    room.state = 'reconnecting';
    room.emit('reconnecting');
    expect(engine.state().reconnecting).toBe(true);
    expect(engine.state().people).toHaveLength(2);
    room.state = 'connected';
    room.canPlaybackAudio = false;
    room.emit('reconnected');
    expect(engine.state()).toMatchObject({ reconnecting: false, needsAudio: true });

    await room.disconnect();
    expect(engine.state()).toMatchObject({ status: 'ended', people: [], needsAudio: false });
    expect(document.querySelector('[data-call-audio]')).toBeNull();
  });

  it('ignores a second toggle of the same kind while the first runs', async () => {
    const room = await joinLive();
    const gate = deferred();
    room.localParticipant.script.microphone = () => gate.promise;
    const first = engine.flip('mic');
    expect(engine.state().mic.busy).toBe(true);
    await engine.flip('mic');
    gate.resolve();
    await first;
    expect(room.localParticipant.calls.filter((c) => c.source === 'microphone')).toEqual([
      { source: 'microphone', on: true },
      { source: 'microphone', on: false },
    ]);
    expect(engine.state().mic).toEqual({ on: false, busy: false });
  });

  it('shares the browser screen with the call settings, and a cancelled picker says nothing', async () => {
    const room = await joinLive();
    await engine.flip('screen');
    expect(room.localParticipant.calls.at(-1)).toEqual({
      source: 'screen_share',
      on: true,
      options: { audio: true, systemAudio: 'include', resolution: { width: 1920, height: 1080, frameRate: 15 }, contentHint: 'detail' },
    });
    await engine.flip('screen');
    const errors: [Error, string | null][] = [
      [new DOMException('Permission denied by user in the picker', 'NotAllowedError'), null],
      [new DOMException('The user aborted', 'AbortError'), null],
      [new Error('Could not start video source'), DID_NOT_WORK],
    ];
    for (const [error, problem] of errors) {
      room.localParticipant.script.screen_share = async () => {
        throw error;
      };
      await engine.flip('screen');
      expect(engine.state().problem).toBe(problem);
    }
  });

  it('in a companion device refuses microphone and camera but shares the screen, and plays no call sound until activated', async () => {
    const room = await joinLive({ ...VIDEO, companion: true });
    expect(room.localParticipant.calls).toEqual([]);
    const ann = room.arrive('ann~d2', 'Ann');
    const annMic = ann.publish(room, 'microphone');
    expect(annMic.attached).toEqual([]);

    await engine.flip('mic');
    expect(engine.state().problem).toBe(COMPANION_REFUSAL);
    expect(room.localParticipant.calls).toEqual([]);
    await engine.flip('screen');
    expect(room.localParticipant.isScreenShareEnabled).toBe(true);

    await engine.activate(true, true);
    expect(engine.state().companion).toBe(false);
    expect(annMic.attached).toHaveLength(1);
    expect(room.localParticipant.isMicrophoneEnabled && room.localParticipant.isCameraEnabled).toBe(true);
    expect(await engine.readyForTransfer(true)).toBe(true);
  });

  it('switches devices, storing only a choice the room took', async () => {
    store.setItem('moxlin.call.camera.u1.devices', JSON.stringify({ videoinput: 'cam-1', audioinput: 7, other: 'x' }));
    const room = await joinLive();
    await engine.switchDevice('audioinput', 'mic-2');
    expect(JSON.parse(store.getItem('moxlin.call.camera.u1.devices')!)).toEqual({ videoinput: 'cam-1', audioinput: 'mic-2' });
    room.switchAnswer = async () => false;
    await engine.switchDevice('videoinput', 'cam-3');
    expect(engine.state().problem).toBe(DEVICE_REFUSED);
    room.switchAnswer = async () => {
      throw new Error('OverconstrainedError');
    };
    await engine.switchDevice('videoinput', 'cam-3');
    expect(engine.state().problem).toBe(DEVICE_FAILED);
    expect(JSON.parse(store.getItem('moxlin.call.camera.u1.devices')!).videoinput).toBe('cam-1');
  });
});

describe('call data messages', () => {
  it('publishes JSON and hands listeners only well-formed messages of people in the room', async () => {
    const room = await joinLive();
    const seen: [string, CallMessage, string][] = [];
    const stop = engine.listen((...args) => seen.push(args));
    await engine.send({ k: 'react', e: '🎉' });
    expect(JSON.parse(new TextDecoder().decode(room.localParticipant.sent[0]))).toEqual({ k: 'react', e: '🎉' });

    const ann = room.arrive('ann~d2', 'Ann');
    const nameless = room.arrive('bo~d3');
    const dropped = ['not json', '[1]', '{"up":true}', '{"k":3}', '{"k":"wave"}', '{"k":"hand","up":"yes"}', '{"k":"agenda","i":"2","up":true}'];
    for (const payload of dropped) room.receive(ann, payload);
    room.receive(ann, new Uint8Array([0xff, 0xfe]));
    room.receive(undefined, '{"k":"hand","up":true}');
    room.receive(ann, '{"k":"agenda","i":2,"up":true,"extra":1}');
    room.receive(nameless, '{"k":"muted","to":"me~dev-1"}');
    expect(seen).toEqual([
      ['Ann', { k: 'agenda', i: 2, up: true }, 'ann~d2'],
      ['Someone', { k: 'muted', to: 'me~dev-1' }, 'bo~d3'],
    ]);
    stop();
    room.receive(ann, '{"k":"hand","up":true}');
    expect(seen).toHaveLength(2);
  });
});

describe('media recovery', () => {
  it('restarts an ended microphone once, 2 s after the trouble, and again only after 10 s without trouble', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const room = await joinLive();
    const mic = room.localParticipant.publication('microphone')!.track!;
    const endMic = () => {
      mic.mediaStreamTrack.readyState = 'ended';
    };
    // The restart opens nothing: the device is still gone.
    mic.onRestart = async () => undefined;
    endMic();
    await vi.advanceTimersByTimeAsync(1000);
    expect(mic.restarts).toBe(0);
    await vi.advanceTimersByTimeAsync(2000);
    expect(mic.restarts).toBe(1);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(mic.restarts).toBe(1);
    // Focus runs the same unforced step: still handled. "Enable call sound" forces a restart.
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(0);
    expect(mic.restarts).toBe(1);
    await engine.startAudio();
    expect(mic.restarts).toBe(2);

    // Back for 5 s, then gone again: the same spell, no restart.
    mic.mediaStreamTrack.readyState = 'live';
    await vi.advanceTimersByTimeAsync(5000);
    endMic();
    await vi.advanceTimersByTimeAsync(5000);
    expect(mic.restarts).toBe(2);

    // Quiet for more than 10 s: a new spell may restart again.
    mic.mediaStreamTrack.readyState = 'live';
    await vi.advanceTimersByTimeAsync(11_000);
    endMic();
    await vi.advanceTimersByTimeAsync(3000);
    expect(mic.restarts).toBe(3);
  });

  it('offers to restore a microphone muted with an ended track, and says so when call sound cannot resume', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const room = await joinLive();
    const pub = room.localParticipant.publication('microphone')!;
    pub.isMuted = true;
    pub.track!.mediaStreamTrack.readyState = 'ended';
    await vi.advanceTimersByTimeAsync(1000);
    expect(engine.state().needsMicrophone).toBe(true);
    expect(pub.track!.restarts).toBe(0);
    await engine.restoreMicrophone();
    expect(engine.state().needsMicrophone).toBe(false);
    expect(pub.track!.mediaStreamTrack.readyState).toBe('live');

    room.startAudio = async () => {
      throw new Error('play() failed because the user did not interact');
    };
    await engine.startAudio();
    expect(engine.state()).toMatchObject({ needsAudio: true, problem: MEDIA_INTERRUPTED });
  });
});
