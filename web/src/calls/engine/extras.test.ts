// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { createCallEngine } from './engine';
import { createCallExtras } from './extras';
import { rooms, type FakeRoom } from './testing/scriptedRoom';
import { scriptedSdk } from './testing/scriptedRoom';
import type { CallEngine, CallExtras } from './types';

let engine: CallEngine;
let extras: CallExtras;

async function joinLive(): Promise<FakeRoom> {
  const joined = engine.join('ws://room.test', 'tok', { mic: false, cam: false, speak: true });
  await vi.waitFor(() => expect(rooms.length).toBeGreaterThan(0));
  const room = rooms.at(-1)!;
  room.connection.resolve();
  await joined;
  return room;
}

const sentBy = (room: FakeRoom) => room.localParticipant.sent.map((bytes) => JSON.parse(new TextDecoder().decode(bytes)));

beforeEach(() => {
  rooms.length = 0;
  engine = createCallEngine({ loadSdk: async () => scriptedSdk, store: null, listDevices: async () => [] });
  extras = createCallExtras(engine);
});

afterEach(() => {
  extras.dispose();
  engine.dispose();
  vi.useRealTimers();
});

it('keeps hands, recording flags, ticks and the last 8 reactions per sender, each reaction for 6.7 s', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  const room = await joinLive();
  const ann = room.arrive('ann~1', 'Ann');
  room.receive(ann, '{"k":"hand","up":true}');
  room.receive(ann, '{"k":"rec","up":true}');
  room.receive(ann, '{"k":"agenda","i":0,"up":true}');
  room.receive(ann, '{"k":"agenda","i":3,"up":true}');
  room.receive(ann, '{"k":"agenda","i":0,"up":false}');
  const emoji = ['👍', '👏', '😂', '❤️', '🎉', '🤔', '🙏', '👀', '👍', '👏'];
  for (const e of emoji) room.receive(ann, JSON.stringify({ k: 'react', e }));
  let state = extras.state();
  expect([...state.hands]).toEqual(['ann~1']);
  expect([...state.recorders]).toEqual(['ann~1']);
  expect([...state.agenda]).toEqual([3]);
  expect(state.reactions.get('ann~1')!.map((r) => r.emoji)).toEqual(emoji.slice(2));

  room.receive(ann, '{"k":"hand","up":false}');
  await vi.advanceTimersByTimeAsync(6600);
  expect(extras.state().reactions.get('ann~1')).toHaveLength(8);
  await vi.advanceTimersByTimeAsync(200);
  state = extras.state();
  expect(state.reactions.has('ann~1')).toBe(false);
  expect(state.hands.size).toBe(0);
});

it('sends what this window holds again whenever the number of people changes', async () => {
  const room = await joinLive();
  extras.raise(true);
  extras.tick(1, true);
  extras.tick(4, true);
  extras.recording(true);
  expect(extras.state().hands.has('me~dev-1')).toBe(true);
  room.localParticipant.sent.length = 0;

  room.arrive('ann~1', 'Ann');
  expect(sentBy(room)).toEqual([
    { k: 'hand', up: true },
    { k: 'rec', up: true },
    { k: 'agenda', i: 1, up: true },
    { k: 'agenda', i: 4, up: true },
  ]);

  extras.raise(false);
  extras.recording(false);
  room.localParticipant.sent.length = 0;
  room.arrive('bo~1', 'Bo');
  expect(sentBy(room)).toEqual([
    { k: 'agenda', i: 1, up: true },
    { k: 'agenda', i: 4, up: true },
  ]);
});

it('forgets everything when the engine starts another join', async () => {
  const room = await joinLive();
  extras.raise(true);
  room.receive(room.arrive('ann~1'), '{"k":"react","e":"🎉"}');
  const next = await joinLive();
  expect(extras.state()).toMatchObject({ hands: new Set(), reactions: new Map(), agenda: new Set() });
  next.arrive('ann~1');
  expect(sentBy(next)).toEqual([]);
});
