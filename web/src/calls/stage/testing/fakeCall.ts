/**
 * A call engine and in-call extras for the stage's tests: state the test sets, and a record of
 * every action the stage calls.
 */
import { IDLE_CALL_STATE, type CallDeviceLists, type CallEngine, type CallEngineState, type CallExtras, type CallExtrasState, type CallMessage, type CallMessageHandler } from '../../engine/types';

class Store<T> {
  private listeners = new Set<() => void>();
  constructor(public value: T) {}
  readonly state = () => this.value;
  readonly subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  set(change: Partial<T>) {
    this.value = { ...this.value, ...change };
    this.listeners.forEach((l) => l());
  }
}

export interface FakeCall {
  engine: CallEngine;
  extras: CallExtras;
  /** Every action called, as `name(args)` text. */
  calls: string[];
  setState(change: Partial<CallEngineState>): void;
  setExtras(change: Partial<CallExtrasState>): void;
  /** Delivers a call data message as if another participant sent it. */
  receive(name: string, message: CallMessage, identity: string): void;
  devices: CallDeviceLists;
}

export function fakeCall(initial: Partial<CallEngineState> = {}): FakeCall {
  const calls: string[] = [];
  const state = new Store<CallEngineState>({ ...IDLE_CALL_STATE, status: 'live', mic: { on: true, busy: false }, ...initial });
  const extrasState = new Store<CallExtrasState>({ hands: new Set(), reactions: new Map(), recorders: new Set(), agenda: new Set() });
  const handlers = new Set<CallMessageHandler>();
  const devices: CallDeviceLists = { audioinput: [], videoinput: [], audiooutput: [] };
  const record = (text: string) => {
    calls.push(text);
    return Promise.resolve();
  };
  const engine: CallEngine = {
    state: state.state,
    subscribe: state.subscribe,
    join: () => Promise.resolve(true),
    leave: () => record('leave()'),
    flip: (kind) => record(`flip(${kind})`),
    devices: () => Promise.resolve(devices),
    switchDevice: (kind, id) => record(`switchDevice(${kind}, ${id})`),
    blur: (on) => record(`blur(${on})`),
    setQuiet: (on) => record(`setQuiet(${on})`),
    send: (message) => record(`send(${JSON.stringify(message)})`),
    listen: (handler) => {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
    micTrack: () => null,
    restoreMicrophone: () => record('restoreMicrophone()'),
    startAudio: () => record('startAudio()'),
    activate: () => Promise.resolve(),
    readyForTransfer: (() => Promise.resolve(true)) as CallEngine['readyForTransfer'],
    reacquireTransferredMicrophone: () => Promise.resolve(),
    dispose: () => undefined,
  };
  const extras: CallExtras = {
    state: extrasState.state,
    subscribe: extrasState.subscribe,
    raise: (up) => void record(`raise(${up})`),
    react: (emoji) => void record(`react(${emoji})`),
    tick: (index, up) => void record(`tick(${index}, ${up})`),
    recording: (up) => void record(`recording(${up})`),
    dispose: () => undefined,
  };
  return {
    engine,
    extras,
    calls,
    devices,
    setState: (change) => state.set(change),
    setExtras: (change) => extrasState.set(change),
    receive: (name, message, identity) => handlers.forEach((h) => h(name, message, identity)),
  };
}
