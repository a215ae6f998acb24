/**
 * `/meet/<token>`: a meeting opened through a guest link, no sign-in needed. The page owns a call
 * engine of its own (a guest call has no call session and ends when the page is left). A member
 * of the meeting who opens the link is sent to the meeting's own page instead.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { createCallEngine } from '../calls/engine/engine';
import { CallStage } from '../calls/stage/CallStage';
import type { CallEngine } from '../calls/engine/types';
import { useCallState } from '../calls/engine/useCallState';
import { Spinner } from '../screens/Spinner';
import { getGuestView, guestCalendarPath, guestLinkMemberPath, joinAsGuest, leaveAsGuest, type GuestView } from '../service/meetingCalls';
import { isServiceError } from '../service/serviceError';
import { usePageLoader } from '../service/usePageLoader';
import { useSession } from '../session/SessionProvider';
import { EmptyState } from '../ui/EmptyState';
import { CalendarLinks } from './CalendarLinks';
import { DevicePreview, type PreviewChoices } from './DevicePreview';
import { guestNameAtStart, rememberGuestName, GUEST_NAME_MAX, GUEST_NAME_NEEDED } from './guestName';
import { JOIN_FAILED } from './meetingJoin';
import { offerCalendar } from './meetingRules';
import './meetings.css';

const REFRESH_MS = 5000;

export function GuestPage() {
  const { token = '' } = useParams();
  const loaded = usePageLoader((signal) => getGuestView(token, signal), [token]);
  useMemberRedirect(token);

  let body;
  if (loaded.error) {
    body =
      loaded.error.status === 404 ? (
        <EmptyState title="This link is not valid any more" level={1}>
          It may have been cancelled, or copied only in part. Ask the person who invited you for a new one.
        </EmptyState>
      ) : (
        <EmptyState title="We could not open this meeting" level={1} actions={<button type="button" onClick={loaded.reload}>Try again</button>}>
          {loaded.error.message}
        </EmptyState>
      );
  } else if (!loaded.data) {
    body = <Spinner />;
  } else if (!loaded.data.on) {
    body = <EmptyState title="Video meetings are not switched on yet. Try again a little later." level={1} />;
  } else {
    body = <GuestMeeting token={token} view={loaded.data} reload={loaded.reload} />;
  }
  return (
    <div className="guest-page" data-page="meeting-link">
      {body}
    </div>
  );
}

/** A signed-in member of the meeting belongs on its own page, not in the guest's seat. */
function useMemberRedirect(token: string) {
  const { state } = useSession();
  const navigate = useNavigate();
  const userId = state.status === 'signedIn' ? state.me.id : null;
  useEffect(() => {
    if (!userId) return undefined;
    let live = true;
    guestLinkMemberPath(token).then(
      (path) => live && path && navigate(path, { replace: true }),
      () => undefined, // Not a member, or not known: the guest page stays.
    );
    return () => {
      live = false;
    };
  }, [token, userId, navigate]);
}

function useGuestEngine(): CallEngine {
  const [engine] = useState(() => createCallEngine());
  useEffect(() => () => engine.dispose(), [engine]);
  return engine;
}

function GuestMeeting({ token, view, reload }: { token: string; view: GuestView; reload(): void }) {
  const engine = useGuestEngine();
  const state = useCallState(engine);
  const { state: session } = useSession();
  const signedInName = session.status === 'signedIn' ? session.me.name : null;
  const [name, setName] = useState(() => guestNameAtStart(signedInName, view.open ? null : view.name));
  const [choices, setChoices] = useState<PreviewChoices>({ mic: true, cam: false, devices: {} });
  const [joining, setJoining] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [left, setLeft] = useState(false);
  const identity = useRef<string | null>(null);

  // The service hears once that this join's guest left: when the call ends, or the page goes.
  const reportLeft = useCallback(() => {
    const who = identity.current;
    if (!who) return;
    identity.current = null;
    void leaveAsGuest(token, who).catch(() => undefined);
  }, [token]);
  useEffect(() => {
    if (state.status !== 'ended' || !identity.current) return;
    reportLeft();
    setLeft(true);
  }, [state.status, reportLeft]);
  useEffect(() => reportLeft, [reportLeft]);

  // After leaving, until the meeting ends; and while it is recorded, so the notice stays true.
  const watching = !view.ended && (left || view.recording);
  useEffect(() => {
    if (!watching) return undefined;
    const timer = setInterval(() => document.visibilityState === 'visible' && reload(), REFRESH_MS);
    return () => clearInterval(timer);
  }, [watching, reload]);

  const join = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      setProblem(GUEST_NAME_NEEDED);
      return;
    }
    setJoining(true);
    setProblem(null);
    try {
      const grant = await joinAsGuest(token, trimmed);
      rememberGuestName(trimmed);
      identity.current = grant.identity;
      await engine.join(grant.url, grant.token, { mic: choices.mic, cam: choices.cam, speak: true, devices: choices.devices });
    } catch (error) {
      setProblem(isServiceError(error) && error.message ? error.message : JOIN_FAILED);
    } finally {
      setJoining(false);
    }
  };

  if (state.status === 'connecting' || state.status === 'live') {
    return <CallStage title={view.title} engine={engine} speak agenda={view.agenda} actions={{ leave: () => void engine.leave() }} />;
  }

  const now = Date.now();
  const meeting = { scheduled_for: view.scheduledFor, started_at: view.started, ended_at: view.ended };
  return (
    <section className="meeting-lobby card" aria-labelledby="guest-title">
      <h1 id="guest-title">{view.title}</h1>
      <p className="muted">{view.host ? `Hosted by ${view.host}.` : null}</p>
      {view.ended ? (
        <p>This meeting has ended.</p>
      ) : (
        <>
          {left && <p role="status">You left the meeting. You can come back in below.</p>}
          {view.recording && <p className="meeting-notice">This meeting is being recorded.</p>}
          <DevicePreview choices={choices} onChange={setChoices} paused={joining} />
          <label className="field">
            <span>Your name</span>
            <input value={name} maxLength={GUEST_NAME_MAX} required onChange={(e) => setName(e.target.value)} />
          </label>
          <div className="meeting-actions">
            <button type="button" className="primary btn-large" disabled={joining} onClick={() => void join()}>
              {joining ? 'Joining…' : left ? 'Rejoin' : 'Join the meeting'}
            </button>
          </div>
        </>
      )}
      {(problem ?? state.problem) && (
        <p className="meeting-problem" role="alert">
          {problem ?? state.problem}
        </p>
      )}
      {offerCalendar(meeting, now) && <CalendarLinks title={view.title} start={view.scheduledFor} calendarPath={guestCalendarPath(token)} />}
    </section>
  );
}
