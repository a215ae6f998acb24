import { describe, expect, it } from 'vitest';
import { IDLE_CALL_STATE, type CallEngineState } from '../calls/engine/types';
import type { CallSession } from '../calls/LiveCallProvider';
import { readMeetingRecord } from '../service/meetingCalls';
import { ServiceError } from '../service/serviceError';
import { joinMeeting, type JoinMode, type JoinPorts } from './meetingJoin';

const RECORD = readMeetingRecord({
  meeting: { id: 'm-1', title: 'Design review', conversation_id: 'c-9' },
  project: { short_id: 'a1b2c3d4' },
  on: true,
  can_speak: true,
});
const DEVICE = 'd-here';

/** A fake window call that writes down, in order, what the join asked of the service and the engine. */
function fakeCall(opts: { inCall?: string[]; state?: Partial<CallEngineState>; session?: CallSession | null; connect?: () => Promise<never>; joined?: boolean } = {}) {
  const steps: string[] = [];
  let state: CallEngineState = { ...IDLE_CALL_STATE, ...opts.state };
  const ports: JoinPorts = {
    session: opts.session ?? null,
    engine: {
      state: () => state,
      join: async (url, token, o) => {
        steps.push(`join ${url} ${token} mic=${o.mic} cam=${o.cam} companion=${o.companion}`);
        state = { ...state, status: 'live', companion: !!o.companion };
        return opts.joined === false ? undefined : true;
      },
      leave: async () => {
        steps.push('leave');
        state = { ...state, status: 'ended' };
      },
      activate: async (cam, speak) => {
        steps.push(`activate cam=${cam} speak=${speak}`);
      },
    },
    begin: async (session) => {
      steps.push(`begin ${session.meetingId} ${session.deviceId} ${session.convId}`);
    },
    devicesInCall: async () => {
      steps.push('devices');
      return opts.inCall ?? [];
    },
    connect: opts.connect ?? (async (_id, device, companion) => {
      steps.push(`connect ${device} companion=${companion}`);
      return { url: 'ws://room', token: 't', can_speak: true, conversation_id: 'c-9', identity: `u~${device}` };
    }),
    transfer: async (_id, device) => {
      steps.push(`transfer ${device}`);
    },
  };
  return { ports, steps };
}

const join = (ports: JoinPorts, mode: JoinMode, cam = false) =>
  joinMeeting(ports, { record: RECORD, deviceId: DEVICE, base: '/p/a1b2c3d4', mic: true, cam, devices: {}, mode });

describe('joining a meeting', () => {
  it('asks first when this user is in the call on another device, and does nothing else', async () => {
    const { ports, steps } = fakeCall({ inCall: ['u~d-other'] });
    expect(await join(ports, 'plain')).toEqual({ kind: 'ask' });
    expect(steps).toEqual(['devices']);
  });

  it('joins plainly when only this device (or none) is in the call', async () => {
    const { ports, steps } = fakeCall({ inCall: [`u~${DEVICE}`] });
    expect(await join(ports, 'plain', true)).toEqual({ kind: 'joined' });
    expect(steps).toEqual(['devices', `connect ${DEVICE} companion=false`, `begin m-1 ${DEVICE} c-9`, 'join ws://room t mic=true cam=true companion=false']);
  });

  it('"transfer" connects silently first and only then moves the call here and turns media on', async () => {
    const { ports, steps } = fakeCall({ inCall: ['u~d-other'] });
    expect(await join(ports, 'transfer', true)).toEqual({ kind: 'joined' });
    expect(steps).toEqual([
      `connect ${DEVICE} companion=false`,
      `begin m-1 ${DEVICE} c-9`,
      'join ws://room t mic=true cam=true companion=true',
      `transfer ${DEVICE}`,
      'activate cam=true speak=true',
    ]);
  });

  it('"transfer" on a companion already in this meeting only moves the call and activates', async () => {
    const session = { meetingId: 'm-1', deviceId: DEVICE, title: '', base: '', speak: true, convId: null };
    const { ports, steps } = fakeCall({ session, state: { status: 'live', companion: true } });
    await join(ports, 'transfer');
    expect(steps).toEqual([`transfer ${DEVICE}`, 'activate cam=false speak=true']);
  });

  it('"add" joins as a companion without asking', async () => {
    const { ports, steps } = fakeCall({ inCall: ['u~d-other'] });
    await join(ports, 'add');
    expect(steps).toEqual([`connect ${DEVICE} companion=true`, `begin m-1 ${DEVICE} c-9`, 'join ws://room t mic=true cam=false companion=true']);
  });

  it("leaves a running call of another meeting first", async () => {
    const session = { meetingId: 'm-other', deviceId: DEVICE, title: '', base: '', speak: true, convId: null };
    const { ports, steps } = fakeCall({ session, state: { status: 'live' } });
    await join(ports, 'single');
    expect(steps[0]).toBe('leave');
    expect(steps).toContain('join ws://room t mic=true cam=false companion=false');
  });

  it('does not move the call when the join was overtaken', async () => {
    const { ports, steps } = fakeCall({ joined: false });
    expect(await join(ports, 'transfer')).toEqual({ kind: 'stopped' });
    expect(steps.some((s) => s.startsWith('transfer'))).toBe(false);
  });

  it.each([
    ['the service message', new ServiceError(409, 'conflict', 'This meeting has ended.'), 'This meeting has ended.'],
    ['a fallback for anything else', new Error('boom'), 'Could not join. Try again.'],
  ])('a failed connect shows %s', async (_name, error, message) => {
    const { ports } = fakeCall({ connect: () => Promise.reject(error) });
    expect(await join(ports, 'single')).toEqual({ kind: 'failed', message });
  });
});
