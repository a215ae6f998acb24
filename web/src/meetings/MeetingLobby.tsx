/**
 * The lobby of a meeting: what it is and where it stands, the notices that decide whether and how
 * this user can take part, the device preview, and the buttons that join, invite and end it.
 */
import { UserPlus } from 'lucide-react';
import type { ReactNode } from 'react';
import type { MeetingRecord } from '../service/meetingCalls';
import { DevicePreview, type PreviewChoices } from './DevicePreview';
import { askedLine, joinButton, offerCalendar, openingTime, statusLine } from './meetingRules';

export interface LobbyProps {
  record: MeetingRecord;
  now: number;
  rejoin: boolean;
  joining: boolean;
  problem: string | null;
  choices: PreviewChoices;
  onChoices(next: PreviewChoices): void;
  onJoin(): void;
  onInvite(): void;
  onEnd: (() => void) | null;
  /** Rendered under the join button: "Add to calendar". */
  calendar?: ReactNode;
}

export function lobbyNotices(record: MeetingRecord): string[] {
  const notices: string[] = [];
  if (!record.on) notices.push('Video meetings are not switched on for Moxlin yet.');
  if (!record.can_speak) notices.push('You can watch and listen in this meeting, but not speak or use its chat.');
  if (record.meeting.note_agent_name) {
    notices.push(`${record.meeting.note_agent_name} is sitting in to take notes, and posts them in the meeting chat when it ends.`);
  }
  return notices;
}

export function MeetingLobby(props: LobbyProps) {
  const { record, now, rejoin, joining, problem } = props;
  const { meeting } = record;
  const button = joinButton(openingTime(meeting), now, rejoin);
  const asked = askedLine(record);
  const ended = meeting.ended_at !== null;
  const canJoin = record.on && !ended && !button.disabled && !joining;
  return (
    <section className="meeting-lobby card" aria-labelledby="meeting-title">
      <h1 id="meeting-title">{meeting.title}</h1>
      <p className="meeting-status muted">{statusLine(meeting, now)}</p>
      {lobbyNotices(record).map((notice) => (
        <p key={notice} className="meeting-notice">
          {notice}
        </p>
      ))}
      {asked && <p className="meeting-asked muted">{asked}</p>}
      {!ended && record.on && <DevicePreview choices={props.choices} onChange={props.onChoices} paused={joining} />}
      {!ended && (
        <div className="meeting-actions">
          <button type="button" className="primary btn-large" disabled={!canJoin} onClick={props.onJoin}>
            {joining ? 'Joining…' : button.label}
          </button>
          {record.can_speak && (
            <button type="button" onClick={props.onInvite}>
              <UserPlus size={16} aria-hidden="true" />
              Invite people
            </button>
          )}
          {props.onEnd && (
            <button type="button" className="ghost" onClick={props.onEnd}>
              End the meeting
            </button>
          )}
        </div>
      )}
      {button.hint && !ended && <p className="field-hint">{button.hint}</p>}
      {problem && (
        <p className="meeting-problem" role="alert">
          {problem}
        </p>
      )}
      {offerCalendar(meeting, now) && props.calendar}
      {record.limit !== null && <p className="muted meeting-limit">Up to {record.limit} people at once on this plan.</p>}
    </section>
  );
}

