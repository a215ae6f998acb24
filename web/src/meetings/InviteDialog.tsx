/**
 * "Invite to this meeting": the workspace's people and guests by e-mail, a link anyone can join
 * with, and the guests invited so far with a way to cancel each one's link.
 */
import { useEffect, useMemo, useState } from 'react';
import { useSignedInUserId } from '../session/SessionProvider';
import { cancelGuest, openLink, sendInvites, type MeetingGuest, type MeetingRecord } from '../service/meetingCalls';
import { isServiceError } from '../service/serviceError';
import { listPeople, type WorkspaceMember } from '../service/workspaces';
import { Dialog, DialogActions } from '../ui/Dialog';
import { emailsIn, INVITE_LIMIT, INVITE_LIMIT_TEXT, inviteStatus, offerReminder } from './inviteRules';

interface Props {
  record: MeetingRecord;
  now: number;
  onClose(): void;
}

const FAILED = 'That did not work. Try again.';
const messageOf = (error: unknown) => (isServiceError(error) && error.message ? error.message : FAILED);

function usePeopleToInvite(record: MeetingRecord) {
  const me = useSignedInUserId();
  const [people, setPeople] = useState<WorkspaceMember[]>([]);
  const [problem, setProblem] = useState<string | null>(null);
  useEffect(() => {
    const abort = new AbortController();
    const invited = new Set(record.invitees.map((i) => i.user_id));
    listPeople(record.project.short_id, null, abort.signal).then(
      (all) => setPeople(all.filter((p) => p.kind === 'person' && p.user_id !== me && !invited.has(p.user_id))),
      (error: unknown) => !abort.signal.aborted && setProblem(messageOf(error)),
    );
    return () => abort.abort();
  }, [record, me]);
  return { people, problem };
}

export function InviteDialog({ record, now, onClose }: Props) {
  const { people, problem: peopleProblem } = usePeopleToInvite(record);
  const [filter, setFilter] = useState('');
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const [typed, setTyped] = useState('');
  const [reminder, setReminder] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [guests, setGuests] = useState<MeetingGuest[]>(record.guests);

  const shown = useMemo(() => {
    const needle = filter.trim().toLowerCase();
    return needle ? people.filter((p) => p.name.toLowerCase().includes(needle)) : people;
  }, [people, filter]);
  const { emails, wrong } = emailsIn(typed);
  const total = chosen.size + emails.length;
  const overLimit = total > INVITE_LIMIT;

  const toggle = (id: string) =>
    setChosen((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  const send = async () => {
    setSending(true);
    setStatus(null);
    try {
      const answer = await sendInvites(record.meeting.id, [...chosen], emails, reminder && offerReminder(record.meeting.scheduled_for, now));
      setStatus(inviteStatus(answer));
      setGuests((current) => [...current, ...answer.guests.map((g) => ({ ...g, name: null, joined: false, open: false }))]);
      setChosen(new Set());
      setTyped('');
    } catch (error) {
      setStatus(messageOf(error));
    } finally {
      setSending(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()} title="Invite to this meeting" size="medium">
      <div className="invite-dialog">
        <section aria-label="People">
          <input type="search" aria-label="Find a person" placeholder="Find a person" value={filter} onChange={(e) => setFilter(e.target.value)} />
          <div className="invite-select-row">
            <button type="button" className="link-button" onClick={() => setChosen(new Set([...chosen, ...shown.map((p) => p.user_id)]))}>
              {filter.trim() ? 'Select results' : 'Select all'}
            </button>
            <button type="button" className="link-button" onClick={() => setChosen(new Set())}>
              Clear selection
            </button>
            <span className="muted">{chosen.size} selected</span>
          </div>
          {peopleProblem && <p className="meeting-problem">{peopleProblem}</p>}
          <ul className="invite-people">
            {shown.map((p) => (
              <li key={p.user_id}>
                <label>
                  <input type="checkbox" checked={chosen.has(p.user_id)} onChange={() => toggle(p.user_id)} />
                  {p.name}
                </label>
              </li>
            ))}
          </ul>
        </section>
        <label className="field">
          <span>Guests outside Moxlin, by email</span>
          <textarea rows={2} value={typed} onChange={(e) => setTyped(e.target.value)} />
          <span className="field-hint">Each guest gets an email with a link of their own. They need no account.</span>
        </label>
        {wrong.length > 0 && <p className="meeting-problem">Not an email address: {wrong.join(', ')}</p>}
        {overLimit && <p className="meeting-problem">{INVITE_LIMIT_TEXT}</p>}
        {offerReminder(record.meeting.scheduled_for, now) && (
          <label className="invite-reminder">
            <input type="checkbox" checked={reminder} onChange={(e) => setReminder(e.target.checked)} />
            Email these people a reminder ten minutes before the meeting.
          </label>
        )}
        <DialogActions>
          <button type="button" className="primary" disabled={sending || total === 0 || overLimit || wrong.length > 0} onClick={() => void send()}>
            Send invites
          </button>
        </DialogActions>
        {status && <p role="status">{status}</p>}
        <OpenLink meetingId={record.meeting.id} />
        <GuestList meetingId={record.meeting.id} guests={guests} onCancelled={(id) => setGuests((g) => g.filter((x) => x.id !== id))} />
      </div>
    </Dialog>
  );
}

function OpenLink({ meetingId }: { meetingId: string }) {
  const [url, setUrl] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  useEffect(() => {
    if (!copied) return undefined;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const get = async () => {
    setProblem(null);
    try {
      setUrl(await openLink(meetingId));
    } catch (error) {
      setProblem(messageOf(error));
    }
  };
  const copy = async () => {
    if (!url) return;
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
    } catch {
      setProblem('The link could not be copied. Select it and copy it yourself.');
    }
  };
  return (
    <section className="invite-open-link" aria-label="A link anyone can join with">
      <h3>A link anyone can join with</h3>
      <p className="muted">Whoever has it can join until the meeting ends. Share it only where you trust everyone.</p>
      {url ? (
        <div className="invite-link-row">
          <input readOnly aria-label="Meeting link" value={url} />
          <button type="button" onClick={() => void copy()}>
            {copied ? 'Copied' : 'Copy'}
          </button>
        </div>
      ) : (
        <button type="button" onClick={() => void get()}>
          Get the link
        </button>
      )}
      {problem && <p className="meeting-problem">{problem}</p>}
    </section>
  );
}

function GuestList({ meetingId, guests, onCancelled }: { meetingId: string; guests: MeetingGuest[]; onCancelled(id: string): void }) {
  const [problem, setProblem] = useState<string | null>(null);
  if (guests.length === 0) return null;
  const cancel = async (guest: MeetingGuest) => {
    setProblem(null);
    try {
      await cancelGuest(meetingId, guest.id);
      onCancelled(guest.id);
    } catch (error) {
      setProblem(messageOf(error));
    }
  };
  return (
    <section aria-label="Guests">
      <h3>Guests</h3>
      <ul className="invite-guests">
        {guests.map((g) => {
          const who = g.open ? 'anyone' : (g.email ?? g.name ?? 'a guest');
          const label = g.open ? `Link for anyone${g.name ? ` (${g.name})` : ''}` : who;
          return (
            <li key={g.id}>
              <span>{label}</span>
              <span className="muted">{g.joined ? 'Joined' : 'Not yet'}</span>
              <button type="button" className="btn-small" onClick={() => void cancel(g)}>
                Cancel the link for {who}
              </button>
            </li>
          );
        })}
      </ul>
      {problem && <p className="meeting-problem">{problem}</p>}
    </section>
  );
}
