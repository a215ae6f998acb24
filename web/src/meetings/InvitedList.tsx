/**
 * "Invited, not yet joined": who was asked to the meeting and has not come. Loaded when opened,
 * shortly after the meeting changes or the live connection returns, and every 10 seconds while
 * the page is visible.
 */
import { useEffect, useMemo, useState } from 'react';
import { useOptionalRealtime } from '../realtime/RealtimeProvider';
import { getWaiting, type WaitingList } from '../service/meetingCalls';
import { Dialog } from '../ui/Dialog';
import { singleFlight } from './singleFlight';

const EVERY_MS = 10_000;
const AFTER_EVENT_MS = 200;

type Shown = { kind: 'loading' } | { kind: 'failed' } | { kind: 'loaded'; list: WaitingList };

function useWaitingList(meetingId: string) {
  const [shown, setShown] = useState<Shown>({ kind: 'loading' });
  const realtime = useOptionalRealtime();
  const refresh = useMemo(
    () =>
      singleFlight(async () => {
        try {
          setShown({ kind: 'loaded', list: await getWaiting(meetingId) });
        } catch {
          setShown((current) => (current.kind === 'loaded' ? current : { kind: 'failed' }));
        }
      }),
    [meetingId],
  );

  useEffect(() => {
    refresh();
    const timer = setInterval(() => document.visibilityState === 'visible' && refresh(), EVERY_MS);
    const timeouts: ReturnType<typeof setTimeout>[] = [];
    const unsubscribe = realtime?.subscribe((event) => {
      if (event.type === 'meeting.changed' || event.type === 'connected') timeouts.push(setTimeout(refresh, AFTER_EVENT_MS));
    });
    return () => {
      clearInterval(timer);
      timeouts.forEach(clearTimeout);
      unsubscribe?.();
    };
  }, [refresh, realtime]);

  const retry = () => {
    setShown({ kind: 'loading' });
    refresh();
  };
  return { shown, retry };
}

export function InvitedList({ meetingId, onClose }: { meetingId: string; onClose(): void }) {
  const { shown, retry } = useWaitingList(meetingId);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title="Invited, not yet joined">
      {shown.kind === 'loading' && <p role="status">Checking invitations…</p>}
      {shown.kind === 'failed' && (
        <p role="alert">
          Could not load the invitation list.{' '}
          <button type="button" className="link-button" onClick={retry}>
            Try again
          </button>
        </p>
      )}
      {shown.kind === 'loaded' && (
        <>
          {shown.list.waiting.length === 0 ? (
            <p className="muted">No outstanding invitations to show.</p>
          ) : (
            <ul className="invite-guests" aria-label="Invited, not yet joined">
              {shown.list.waiting.map((w) => (
                <li key={`${w.kind}:${w.id}`}>
                  <span>{w.name}</span>
                  {w.kind !== 'person' && <span className="muted">Guest</span>}
                </li>
              ))}
            </ul>
          )}
          {shown.list.historyIncomplete && <p className="muted">Join history is unavailable for some earlier invitations.</p>}
        </>
      )}
    </Dialog>
  );
}
