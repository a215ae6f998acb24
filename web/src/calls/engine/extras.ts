/**
 * The in-call extras shared over call data messages: raised hands, reactions, local recording
 * flags and ticked agenda points. Someone who joins late learns them because whoever holds one
 * sends it again whenever the number of people changes; everything is forgotten when the engine
 * starts a new join.
 */
import { REACTION_SHOW_MS, REACTIONS_PER_SENDER, type CallEngine, type CallExtras, type CallExtrasState, type CallMessage, type CallReaction } from './types';

const EMPTY: CallExtrasState = { hands: new Set(), reactions: new Map(), recorders: new Set(), agenda: new Set() };

export function createCallExtras(engine: CallEngine): CallExtras {
  let state = EMPTY;
  let attempt = engine.state().attempt;
  let peopleCount = engine.state().people.length;
  let nextReaction = 1;
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const listeners = new Set<() => void>();
  // What this window itself holds, to send again to newcomers.
  let handUp = false;
  let recording = false;

  const change = (next: Partial<CallExtrasState>) => {
    state = { ...state, ...next };
    for (const listener of [...listeners]) listener();
  };
  const me = () => engine.state().me?.identity ?? null;

  const flag = (set: ReadonlySet<string>, identity: string, up: boolean): ReadonlySet<string> => {
    const next = new Set(set);
    if (up) next.add(identity);
    else next.delete(identity);
    return next;
  };

  function addReaction(identity: string, emoji: string): void {
    const reaction: CallReaction = { id: nextReaction++, emoji, at: Date.now() };
    const reactions = new Map(state.reactions);
    reactions.set(identity, [...(reactions.get(identity) ?? []), reaction].slice(-REACTIONS_PER_SENDER));
    change({ reactions });
    const timer = setTimeout(() => {
      timers.delete(timer);
      const list = state.reactions.get(identity)?.filter((r) => r.id !== reaction.id);
      if (!list) return;
      const next = new Map(state.reactions);
      if (list.length) next.set(identity, list);
      else next.delete(identity);
      change({ reactions: next });
    }, REACTION_SHOW_MS);
    timers.add(timer);
  }

  function receive(identity: string, message: CallMessage): void {
    switch (message.k) {
      case 'hand':
        return change({ hands: flag(state.hands, identity, message.up) });
      case 'react':
        return addReaction(identity, message.e);
      case 'rec':
        return change({ recorders: flag(state.recorders, identity, message.up) });
      case 'agenda': {
        const agenda = new Set(state.agenda);
        if (message.up) agenda.add(message.i);
        else agenda.delete(message.i);
        return change({ agenda });
      }
      default:
        return undefined;
    }
  }

  function forget(): void {
    for (const timer of timers) clearTimeout(timer);
    timers.clear();
    handUp = false;
    recording = false;
    change(EMPTY);
  }

  /** Tells newcomers (and those who stay) what this window holds. */
  function sendAgain(): void {
    if (handUp) void engine.send({ k: 'hand', up: true });
    if (recording) void engine.send({ k: 'rec', up: true });
    for (const i of state.agenda) void engine.send({ k: 'agenda', i, up: true });
  }

  const stopListening = engine.listen((_name, message, identity) => receive(identity, message));
  const stopWatching = engine.subscribe(() => {
    const now = engine.state();
    if (now.attempt !== attempt) {
      attempt = now.attempt;
      peopleCount = now.people.length;
      forget();
      return;
    }
    if (now.people.length !== peopleCount) {
      peopleCount = now.people.length;
      if (now.status === 'live') sendAgain();
    }
  });

  /** Applies a change of this window's own to its own identity and tells the room. */
  function own(message: CallMessage): void {
    const identity = me();
    // Ticks belong to no one; hands and the rest need this window's identity in the room.
    if (identity !== null || message.k === 'agenda') receive(identity ?? '', message);
    void engine.send(message);
  }

  return {
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    raise(up) {
      handUp = up;
      own({ k: 'hand', up });
    },
    react(emoji) {
      own({ k: 'react', e: emoji });
    },
    tick(index, up) {
      own({ k: 'agenda', i: index, up });
    },
    recording(up) {
      recording = up;
      own({ k: 'rec', up });
    },
    dispose() {
      stopListening();
      stopWatching();
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
    },
  };
}
