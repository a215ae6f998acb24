/** React hooks that read an engine's or extras' state and re-render when it changes. */
import { useSyncExternalStore } from 'react';
import type { CallEngine, CallEngineState, CallExtras, CallExtrasState } from './types';

export function useCallState(engine: CallEngine): CallEngineState {
  return useSyncExternalStore(engine.subscribe, engine.state);
}

export function useCallExtrasState(extras: CallExtras): CallExtrasState {
  return useSyncExternalStore(extras.subscribe, extras.state);
}
