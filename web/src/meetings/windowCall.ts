/** The window's call as the meeting page reads it: the provider's value, its engine and state. */
import { CALLS_NOT_BUILT, useLiveCall, type LiveCallValue } from '../calls/LiveCallProvider';
import type { CallEngine } from '../calls/engine/types';
import { IDLE_CALL_STATE } from '../calls/engine/types';
import { useCallState } from '../calls/engine/useCallState';

/** Where the provider has no engine yet, joining says so in a sentence. */
const NO_ENGINE: CallEngine = {
  state: () => IDLE_CALL_STATE,
  subscribe: () => () => undefined,
  join: () => Promise.reject(new Error(CALLS_NOT_BUILT)),
  leave: () => Promise.resolve(),
  flip: () => Promise.resolve(),
  devices: () => Promise.resolve({ audioinput: [], videoinput: [], audiooutput: [] }),
  switchDevice: () => Promise.resolve(),
  blur: () => Promise.resolve(),
  setQuiet: () => Promise.resolve(),
  send: () => Promise.resolve(),
  listen: () => () => undefined,
  micTrack: () => null,
  restoreMicrophone: () => Promise.resolve(),
  startAudio: () => Promise.resolve(),
  activate: () => Promise.resolve(),
  readyForTransfer: () => Promise.resolve(false),
  reacquireTransferredMicrophone: () => Promise.resolve(),
  dispose: () => undefined,
};

export function useWindowCall() {
  const live = useLiveCall() as LiveCallValue & { call?: CallEngine; releasedMeeting?: string | null };
  const engine = live.call ?? NO_ENGINE;
  const state = useCallState(engine);
  return { live, engine, state };
}
