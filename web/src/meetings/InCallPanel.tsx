/**
 * The meeting page while this window is in its call: the call stage, with the page's own
 * actions around it (leave, invite, end for everyone, a host turning off someone's microphone).
 */
import { useState } from 'react';
import { MicOff, PhoneOff, UserPlus } from 'lucide-react';
import type { CallEngine, CallEngineState, CallPerson } from '../calls/engine/types';
import { turnOffMicrophone } from './hostActions';

interface Props {
  title: string;
  engine: CallEngine;
  state: CallEngineState;
  /** The meeting a host may turn microphones off in; null for everyone else. */
  hostOf: string | null;
  onEnd: (() => void) | null;
  onInvite: (() => void) | null;
}

export function InCallPanel({ title, engine, state, hostOf, onEnd, onInvite }: Props) {
  const [notice, setNotice] = useState<string | null>(null);
  const mute = async (meetingId: string, person: CallPerson) => setNotice(await turnOffMicrophone(engine, meetingId, person));
  return (
    <section className="meeting-call card" aria-labelledby="meeting-call-title">
      <header className="meeting-call-head">
        <h1 id="meeting-call-title">{title}</h1>
        <p className="muted" role="status">
          {state.status === 'connecting' ? 'Connecting…' : state.reconnecting ? 'Reconnecting…' : 'Live'}
        </p>
      </header>
      <ul className="meeting-call-people" aria-label="People in the call">
        {state.people.map((person) => (
          <li key={person.identity} data-identity={person.identity}>
            <span>{person.local ? `${person.name} (you)` : person.name}</span>
            {person.mic.muted && <MicOff size={16} aria-label="Microphone off" />}
            {hostOf && !person.local && !person.mic.muted && (
              <button type="button" className="btn-small" onClick={() => void mute(hostOf, person)}>
                Turn off microphone
              </button>
            )}
          </li>
        ))}
      </ul>
      <div className="meeting-actions">
        <button type="button" className="danger" onClick={() => void engine.leave()}>
          <PhoneOff size={16} aria-hidden="true" />
          Leave
        </button>
        {onInvite && (
          <button type="button" onClick={onInvite}>
            <UserPlus size={16} aria-hidden="true" />
            Invite
          </button>
        )}
        {onEnd && (
          <button type="button" className="ghost" onClick={onEnd}>
            End the meeting
          </button>
        )}
      </div>
      {(notice ?? state.problem) && (
        <p className="meeting-problem" role="alert">
          {notice ?? state.problem}
        </p>
      )}
    </section>
  );
}
