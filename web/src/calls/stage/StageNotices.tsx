/** What the stage has to say: a passing notice over the body, and the lasting ones below it. */
import { MicOff, Volume2, WifiOff } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';

export const NOTICE_MS = 8_000;

/** One notice at a time, each for 8 seconds; a new one replaces the last. */
export function useTransientNotice() {
  const [text, setText] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  const show = useMemo(
    () => (next: string) => {
      if (timer.current !== null) clearTimeout(timer.current);
      setText(next);
      timer.current = setTimeout(() => setText(null), NOTICE_MS);
    },
    [],
  );
  return useMemo(() => ({ text, show }), [text, show]);
}

export function BodyNotices({ notice, reconnecting }: { notice: string | null; reconnecting: boolean }) {
  return (
    <div className="stage-body-notices" role="status" aria-live="polite">
      {reconnecting && (
        <p className="stage-notice">
          <WifiOff size={16} aria-hidden="true" /> Reconnecting…
        </p>
      )}
      {notice && <p className="stage-notice">{notice}</p>}
    </div>
  );
}

export function RecordingBar({ text }: { text: string }) {
  return (
    <p className="stage-recording-bar" role="status">
      <span className="stage-rec-dot" aria-hidden="true" />
      {`${text} Shared sound, video and screens are included.`}
    </p>
  );
}

export interface FootNoticesProps {
  ringing: { identity: string; name: string }[];
  needsMicrophone: boolean;
  onRestoreMicrophone(): void;
  needsAudio: boolean;
  onStartAudio(): void;
  problem: string | null;
}

export function FootNotices(p: FootNoticesProps) {
  if (p.ringing.length === 0 && !p.needsMicrophone && !p.needsAudio && !p.problem) return null;
  return (
    <div className="stage-foot-notices">
      {p.ringing.length > 0 && (
        <div className="stage-foot-notice" role="status">
          <strong>People still ringing</strong>
          {p.ringing.map((person) => (
            <span key={person.identity}>
              {person.name} <span className="muted">Ringing</span>
            </span>
          ))}
        </div>
      )}
      {p.needsMicrophone && (
        <div className="stage-foot-notice warning" role="alert">
          <MicOff size={16} aria-hidden="true" /> Microphone interrupted ·
          <button type="button" className="link-button" onClick={p.onRestoreMicrophone}>
            Restore microphone
          </button>
        </div>
      )}
      {p.needsAudio && (
        <div className="stage-foot-notice">
          <button type="button" className="primary btn-small" onClick={p.onStartAudio}>
            <Volume2 size={16} aria-hidden="true" /> Enable call sound
          </button>
        </div>
      )}
      {p.problem && (
        <p className="stage-foot-notice danger" role="alert">
          {p.problem}
        </p>
      )}
    </div>
  );
}
