/**
 * `/p/<ref>/meetings/<id>`: loads the meeting and shows, first match wins, the call while this
 * window's call of the meeting runs, a pointer to the call window it was handed to, or the lobby.
 * `join=1` in the address joins by itself when nothing needs the user's eyes first.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate, useParams, useSearchParams } from 'react-router';
import { currentWindowRole } from '../bridge/desktop';
import { EmptyState } from '../ui/EmptyState';
import { Spinner } from '../screens/Spinner';
import { endMeeting, getMeeting, meetingCalendarPath, type MeetingRecord } from '../service/meetingCalls';
import { usePageLoader } from '../service/usePageLoader';
import { callDeviceId } from './callDevice';
import type { PreviewChoices } from './DevicePreview';
import { CallStage } from '../calls/stage/CallStage';
import { turnOffMicrophone } from './hostActions';
import { InvitedList } from './InvitedList';
import { InviteDialog } from './InviteDialog';
import { CalendarLinks } from './CalendarLinks';
import { ContinueHereDialog, EndMeetingDialog } from './MeetingDialogs';
import { joinMeeting, serviceJoinPorts, type JoinMode } from './meetingJoin';
import { MeetingLobby } from './MeetingLobby';
import { autoJoinCamera, mayJoinByItself, offerEndForEveryone } from './meetingRules';
import { useClock } from './useClock';
import { useWindowCall } from './windowCall';
import './meetings.css';

const CLOCK_MS = 5000;

export function MeetingPage() {
  const { mid = '' } = useParams();
  const loaded = usePageLoader((signal) => getMeeting(mid, signal), [mid]);
  let body;
  if (loaded.error) {
    const title = loaded.error.status === 404 ? 'That meeting is not available.' : loaded.error.message;
    body = (
      <div className="meeting-page">
        <EmptyState title={title} level={1} actions={<button type="button" onClick={loaded.reload}>Try again</button>} />
      </div>
    );
  } else {
    body = loaded.data ? <LoadedMeeting record={loaded.data} reload={loaded.reload} /> : <Spinner />;
  }
  return <div data-page="meeting">{body}</div>;
}

function LoadedMeeting({ record, reload }: { record: MeetingRecord; reload(): void }) {
  const id = record.meeting.id;
  const navigate = useNavigate();
  const [query, setQuery] = useSearchParams();
  const now = useClock(CLOCK_MS);
  const { live, engine, state } = useWindowCall();
  const [choices, setChoices] = useState<PreviewChoices>({ mic: true, cam: !record.meeting.voice && record.meeting.called_from !== null, devices: {} });
  const [joining, setJoining] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const [ending, setEnding] = useState(false);
  const [inviting, setInviting] = useState(false);
  const [showingInvited, setShowingInvited] = useState(false);
  const callWindow = currentWindowRole() === 'call';
  const base = `/p/${record.project.short_id}`;

  const mine = live.session?.meetingId === id;
  const inCall = mine && (state.status === 'connecting' || state.status === 'live');

  // When this window's call ends (left, removed, or ended by a host), the record says how it stands.
  const wasInCall = useRef(inCall);
  useEffect(() => {
    if (wasInCall.current && !inCall) reload();
    wasInCall.current = inCall;
  }, [inCall, reload]);

  // A lobby of a running meeting follows it, so an end (by a host, elsewhere) shows within a tick.
  const running = record.meeting.started_at !== null && record.meeting.ended_at === null;
  const loadedAt = useRef(now);
  useEffect(() => {
    if (now !== loadedAt.current && !inCall && running && document.visibilityState === 'visible') reload();
  }, [now, inCall, running, reload]);

  const join = useCallback(
    async (mode: JoinMode, cam: boolean) => {
      setJoining(true);
      setProblem(null);
      const outcome = await joinMeeting(
        { ...serviceJoinPorts, engine, session: live.session, begin: live.begin },
        { record, deviceId: callDeviceId(), base, mic: choices.mic, cam, devices: choices.devices, mode },
      );
      setJoining(false);
      if (outcome.kind === 'ask') setAsking(true);
      if (outcome.kind === 'failed') setProblem(outcome.message);
    },
    [engine, live.session, live.begin, record, base, choices],
  );

  // `join=1` joins once, and only when the record and the clock allow it; the query goes either way.
  const autoJoined = useRef(false);
  useEffect(() => {
    if (autoJoined.current || query.get('join') !== '1') return;
    autoJoined.current = true;
    const cam = autoJoinCamera(record, query, callWindow);
    const next = new URLSearchParams(query);
    for (const key of ['join', 'cam', 'audio']) next.delete(key);
    setQuery(next, { replace: true });
    if (mayJoinByItself({ record, now: Date.now(), callWindow })) void join(callWindow ? 'single' : 'plain', cam);
  }, [query, setQuery, record, callWindow, join]);

  const endNow = async () => {
    await endMeeting(id).catch(() => undefined);
    await engine.leave();
    reload();
  };
  const endForEveryone = (confirmed: boolean) => {
    setEnding(false);
    if (confirmed) void endNow();
  };

  const users = new Set(state.people.map((p) => p.userId)).size;
  const onEnd = offerEndForEveryone(record, users) ? () => setEnding(true) : null;
  const conversationId = record.meeting.conversation_id;
  const chat = record.in_chat && conversationId ? { project: record.project.short_id, conversationId } : null;
  const dialogs = (
    <>
      <ContinueHereDialog
        open={asking}
        onChoose={(mode) => {
          setAsking(false);
          if (mode) void join(mode, choices.cam);
        }}
      />
      <EndMeetingDialog open={ending} onAnswer={endForEveryone} />
      {inviting && <InviteDialog record={record} now={now} onClose={() => setInviting(false)} />}
      {showingInvited && <InvitedList meetingId={id} onClose={() => setShowingInvited(false)} />}
    </>
  );

  if (inCall) {
    return (
      <div className="meeting-page meeting-page-call">
        {state.companion && (
          <div className="meeting-companion card" role="status">
            <span>Connected without audio on this device.</span>
            <button type="button" onClick={() => void join('transfer', choices.cam)} disabled={joining}>
              Transfer call here
            </button>
          </div>
        )}
        <CallStage
          title={record.meeting.title}
          engine={engine}
          extras={live.extras}
          speak={record.can_speak}
          chat={chat}
          agenda={record.meeting.agenda}
          noteAgent={record.meeting.note_agent_name}
          voice={record.meeting.voice}
          actions={{
            leave: () => void engine.leave(),
            endForEveryone: onEnd ? endNow : undefined,
            invite: record.can_speak ? () => setInviting(true) : undefined,
            showInvited: () => setShowingInvited(true),
            mute: record.can_end ? (person) => turnOffMicrophone(engine, id, person) : undefined,
          }}
        />
        {problem && <p className="meeting-problem" role="alert">{problem}</p>}
        {dialogs}
      </div>
    );
  }

  if (live.releasedMeeting === id && !record.meeting.ended_at) {
    return (
      <div className="meeting-page">
        <EmptyState
          title="Your call is in its own window."
          level={1}
          actions={
            <>
              <button type="button" className="primary" onClick={() => void join('transfer', choices.cam)}>
                Transfer call here
              </button>
              <button type="button" onClick={() => navigate(`${base}/chat`)}>
                Back to chat
              </button>
            </>
          }
        />
        {dialogs}
      </div>
    );
  }

  return (
    <div className="meeting-page">
      <MeetingLobby
        record={record}
        now={now}
        rejoin={mine && state.status === 'ended'}
        joining={joining}
        problem={problem ?? (mine ? state.problem : null)}
        choices={choices}
        onChoices={setChoices}
        onJoin={() => void join('plain', choices.cam)}
        onInvite={() => setInviting(true)}
        onEnd={onEnd}
        calendar={<CalendarLinks title={record.meeting.title} start={record.meeting.scheduled_for} calendarPath={meetingCalendarPath(id)} />}
      />
      {dialogs}
    </div>
  );
}
