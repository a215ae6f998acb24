/**
 * Joining a meeting from its page, in one of four modes: plain (first asking when this user is
 * already in the call on another device), "single" (a call window: no question), "add" (a second
 * device without audio) and "transfer" (connect here silently, then move the call here).
 */
import type { CallSession } from '../calls/LiveCallProvider';
import type { CallEngine, DeviceChoice } from '../calls/engine/types';
import { isServiceError } from '../service/serviceError';
import { connectMeeting, myDevicesInCall, transferMeeting, type ConnectGrant, type MeetingRecord } from '../service/meetingCalls';
import { inCallElsewhere } from './meetingRules';

export type JoinMode = 'plain' | 'single' | 'add' | 'transfer';

export type JoinOutcome =
  | { kind: 'joined' }
  /** Another device of this user is in the call: ask "Continue this call here?". */
  | { kind: 'ask' }
  /** A newer join or a leave overtook this one; the engine says what happened. */
  | { kind: 'stopped' }
  | { kind: 'failed'; message: string };

export interface JoinPorts {
  engine: Pick<CallEngine, 'state' | 'join' | 'leave' | 'activate'>;
  session: CallSession | null;
  begin(session: CallSession): Promise<void>;
  devicesInCall(meetingId: string): Promise<string[]>;
  connect(meetingId: string, deviceId: string, companion: boolean): Promise<ConnectGrant>;
  transfer(meetingId: string, deviceId: string): Promise<void>;
}

export const serviceJoinPorts = { devicesInCall: myDevicesInCall, connect: connectMeeting, transfer: transferMeeting };

export interface JoinRequest {
  record: MeetingRecord;
  deviceId: string;
  /** The workspace path `/p/<short id>`. */
  base: string;
  mic: boolean;
  cam: boolean;
  devices: DeviceChoice;
  mode: JoinMode;
}

export const JOIN_FAILED = 'Could not join. Try again.';

const failure = (error: unknown): JoinOutcome => ({
  kind: 'failed',
  message: isServiceError(error) && error.message ? error.message : JOIN_FAILED,
});

export async function joinMeeting(ports: JoinPorts, request: JoinRequest): Promise<JoinOutcome> {
  const { record, deviceId, mode } = request;
  const id = record.meeting.id;
  const { engine } = ports;
  try {
    const running = engine.state().status;
    const elsewhere = ports.session && ports.session.meetingId !== id;
    if (elsewhere && running !== 'idle' && running !== 'ended') await engine.leave();

    if (mode === 'plain' && inCallElsewhere(await ports.devicesInCall(id), deviceId)) return { kind: 'ask' };

    const state = engine.state();
    const companionHere = ports.session?.meetingId === id && state.companion && state.status === 'live';
    if (mode === 'transfer' && companionHere) {
      await ports.transfer(id, deviceId);
      await engine.activate(request.cam, record.can_speak);
      return { kind: 'joined' };
    }

    const grant = await ports.connect(id, deviceId, mode === 'add');
    await ports.begin({
      meetingId: id,
      deviceId,
      title: record.meeting.title,
      base: request.base,
      speak: record.can_speak,
      convId: grant.conversation_id ?? record.meeting.conversation_id,
      voice: record.meeting.voice,
      calledFrom: record.meeting.called_from,
    });
    const joined = await engine.join(grant.url, grant.token, {
      mic: request.mic,
      cam: request.cam,
      speak: record.can_speak,
      devices: request.devices,
      companion: mode === 'add' || mode === 'transfer',
    });
    if (!joined) return { kind: 'stopped' };
    if (mode === 'transfer') {
      // The other device leaves only now that this one is in the room, so the call never drops.
      await ports.transfer(id, deviceId);
      await engine.activate(request.cam, record.can_speak);
    }
    return { kind: 'joined' };
  } catch (error) {
    return failure(error);
  }
}
