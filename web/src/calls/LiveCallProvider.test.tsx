// @vitest-environment jsdom
import { act } from 'react';
import { MemoryRouter, useLocation, useNavigate, type NavigateFunction } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../testing/mount';
import { createCallEngine } from './engine/engine';
import { rooms, scriptedSdk } from './engine/testing/scriptedRoom';
import type { CallEngine } from './engine/types';
import { LiveCallProvider, useLiveCall, type CallSession, type LiveCallProviderProps, type LiveCallValue } from './LiveCallProvider';

const MEETING_A = '11111111-1111-4111-8111-111111111111';
const MEETING_B = '22222222-2222-4222-8222-222222222222';
const session = (meetingId: string, extra: Partial<CallSession> = {}): CallSession => ({
  meetingId,
  deviceId: `dev-${meetingId.slice(0, 2)}`,
  title: 'Review',
  base: '/p/a1b2c3d4',
  speak: true,
  convId: null,
  ...extra,
});

let posted: { path: string; body: string | null }[];
let engine: CallEngine;
let live: LiveCallValue;
let navigate: NavigateFunction;
let path: string;
let mounted: Mounted | null = null;

function Probe() {
  live = useLiveCall();
  navigate = useNavigate();
  const location = useLocation();
  path = location.pathname + location.search;
  return null;
}

async function open(at: string, props: Partial<LiveCallProviderProps> = {}) {
  mounted = await mount(
    <MemoryRouter initialEntries={[at]}>
      <LiveCallProvider engine={engine} windowRole="main" {...props}>
        <Probe />
      </LiveCallProvider>
    </MemoryRouter>,
  );
}

/** Begins a session and joins its call until it is live. */
async function callLive(s: CallSession) {
  await act(async () => {
    await live.begin(s);
    const joined = live.call.join('ws://room.test', 'tok', { mic: false, cam: false, speak: true });
    await vi.waitFor(() => expect(rooms.at(-1)?.connection).toBeDefined());
    rooms.at(-1)!.connection.resolve();
    expect(await joined).toBe(true);
  });
}

beforeEach(() => {
  rooms.length = 0;
  posted = [];
  vi.stubGlobal('fetch', async (input: string, init: RequestInit) => {
    posted.push({ path: `${init.method} ${new URL(input).pathname.replace('/api/v1', '')}`, body: (init.body as string | undefined) ?? null });
    return new Response('{}', { status: 200, headers: { 'content-type': 'application/json' } });
  });
  engine = createCallEngine({ loadSdk: async () => scriptedSdk, store: null, listDevices: async () => [] });
});

afterEach(() => {
  mounted?.unmount();
  mounted = null;
  vi.unstubAllGlobals();
});

describe('telling the service', () => {
  it('says this device left the previous meeting when the next call starts, and the last one when it is hung up', async () => {
    await open('/p/a1b2c3d4/meetings/' + MEETING_A);
    await callLive(session(MEETING_A));
    expect(posted).toEqual([]);
    await callLive(session(MEETING_B));
    await settle(() => expect(posted).toEqual([{ path: `POST /meetings/${MEETING_A}/disconnect`, body: '{"device_id":"dev-11"}' }]));

    await act(() => live.hangUp());
    await settle(() => expect(posted.map((p) => p.path)).toEqual([`POST /meetings/${MEETING_A}/disconnect`, `POST /meetings/${MEETING_B}/disconnect`]));
  });

  it('leaves without a body for a session that has no device id', async () => {
    await open('/p/a1b2c3d4/home');
    await callLive(session(MEETING_A, { deviceId: '' }));
    await act(() => live.call.leave());
    await settle(() => expect(posted).toEqual([{ path: `POST /meetings/${MEETING_A}/leave`, body: null }]));
  });

  it('tells nothing when the call is handed to a call window', async () => {
    await open('/p/a1b2c3d4/home');
    await callLive(session(MEETING_A));
    await act(() => live.releaseToWindow());
    expect(live).toMatchObject({ session: null, releasedMeeting: MEETING_A });
    expect(live.call.state().status).toBe('ended');
    // Whatever the service would answer has had its chance to be asked for.
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(posted).toEqual([]);
  });
});

describe('places', () => {
  it('remembers the last place that was not a meeting page', async () => {
    await open('/p/a1b2c3d4/chat?c=9');
    expect(live.lastPlace()).toBe('/p/a1b2c3d4/chat?c=9');
    await act(() => navigate(`/p/a1b2c3d4/meetings/${MEETING_A}`));
    expect(live.lastPlace()).toBe('/p/a1b2c3d4/chat?c=9');
    await act(() => navigate('/p/a1b2c3d4/meetings'));
    expect(live.lastPlace()).toBe('/p/a1b2c3d4/meetings');
  });

  it('goes back from the meeting page when a call started from a conversation ends', async () => {
    await open('/settings');
    await act(() => navigate(`/p/a1b2c3d4/meetings/${MEETING_A}`));
    await callLive(session(MEETING_A, { calledFrom: 'conv-1' }));
    await act(() => live.call.leave());
    expect(path).toBe('/p/a1b2c3d4/chat');

    await act(() => navigate('/p/a1b2c3d4/home?tab=2'));
    await act(() => navigate(`/p/a1b2c3d4/meetings/${MEETING_B}`));
    await callLive(session(MEETING_B, { calledFrom: 'conv-1' }));
    await act(() => live.call.leave());
    expect(path).toBe('/p/a1b2c3d4/home?tab=2');
  });

  it('closes a call window once its live call ends, but not for a join that failed', async () => {
    const closeWindow = vi.fn(async () => undefined);
    await open(`/p/a1b2c3d4/meetings/${MEETING_A}`, { windowRole: 'call', closeWindow });
    await act(async () => {
      const joined = live.call.join('ws://room.test', 'tok', { mic: false, cam: false, speak: true });
      await vi.waitFor(() => expect(rooms).toHaveLength(1));
      rooms[0]!.connection.reject(new Error('401'));
      await joined;
    });
    expect(closeWindow).not.toHaveBeenCalled();
    await callLive(session(MEETING_A));
    await act(() => live.call.leave());
    expect(closeWindow).toHaveBeenCalledTimes(1);
  });

  it('refuses to be read outside the provider', async () => {
    const Reader = () => {
      useLiveCall();
      return null;
    };
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(mount(<Reader />)).rejects.toThrow('useLiveCall needs LiveCallProvider');
    spy.mockRestore();
  });
});
