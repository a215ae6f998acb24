/** The window's call as the meeting page reads it: the provider's value, its engine and state. */
import { useLiveCall } from '../calls/LiveCallProvider';
import { useCallState } from '../calls/engine/useCallState';

export function useWindowCall() {
  const live = useLiveCall();
  const engine = live.call;
  const state = useCallState(engine);
  return { live, engine, state };
}
