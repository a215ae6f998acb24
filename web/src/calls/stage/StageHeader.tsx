/** The stage's header: what the call is, who is in it, and the ways out beside it. */
import { Bot, ExternalLink, Hand, ListChecks, Minimize2, Phone, PencilRuler, UserPlus, Users, Video } from 'lucide-react';
import { LayerTitle } from '../../ui/Layer';
import { Tooltip } from '../../ui/Tooltip';
import type { BesideShortcut } from './stageModel';

export interface StageHeaderProps {
  title: string;
  voiceStyle: boolean;
  wide: boolean;
  dialing: boolean;
  /** The running time of an answered direct call, not shown in the faces view. */
  duration: string | null;
  noteAgent: string | null;
  /** Null: no badge; otherwise the badge with the local recording's running time, if any. */
  recording: { time: string | null } | null;
  hands: number;
  people: number;
  onShowInvited: (() => void) | null;
  beside: BesideShortcut[];
  agenda: { left: string | null; onOpen(): void } | null;
  onShareWhiteboard: (() => void) | null;
  onPopOut: (() => void) | null;
  onShrink: (() => void) | null;
  onInvite: (() => void) | null;
}

function HeaderButton({ label, title, icon, onClick, text }: { label?: string; title: string; icon: React.ReactNode; onClick(): void; text?: string }) {
  return (
    <Tooltip label={title}>
      <button type="button" className={`stage-head-button${text ? '' : ' icon-only'}`} aria-label={label} onClick={onClick}>
        <span aria-hidden="true">{icon}</span>
        {text}
      </button>
    </Tooltip>
  );
}

export function StageHeader(p: StageHeaderProps) {
  const peopleText = p.people > 2 && !p.dialing ? `${p.people} people` : null;
  return (
    <header className="stage-head">
      <span className="stage-head-kind" aria-hidden="true">
        {p.voiceStyle ? <Phone size={16} /> : <Video size={16} />}
      </span>
      <LayerTitle className="stage-title">{p.voiceStyle ? 'Voice call' : p.title}</LayerTitle>
      {p.duration && <span className="stage-duration">{p.duration}</span>}
      {p.noteAgent && (
        <span className="stage-chip" title={`${p.noteAgent} is in the call, taking notes. It posts them in the meeting chat when the call ends.`}>
          <Bot size={14} aria-hidden="true" /> {p.noteAgent} is taking notes
        </span>
      )}
      {p.recording && (
        <span className="stage-chip recording">
          <span className="stage-rec-dot" aria-hidden="true" /> Recording{p.recording.time ? ` ${p.recording.time}` : ''}
        </span>
      )}
      {p.hands > 0 && (
        <span className="stage-chip hands" aria-label={p.hands === 1 ? '1 hand raised' : `${p.hands} hands raised`}>
          <Hand size={14} aria-hidden="true" /> {p.hands}
        </span>
      )}
      {p.onShowInvited ? (
        <button type="button" className="stage-head-button" aria-label="Show invited people" onClick={p.onShowInvited}>
          <Users size={16} aria-hidden="true" />
          {peopleText ?? 'People'}
        </button>
      ) : (
        peopleText && <span className="stage-people-count">{peopleText}</span>
      )}
      <span className="stage-head-gap" />
      {!p.voiceStyle &&
        p.beside.map((shortcut) => (
          <HeaderButton key={shortcut.label} title={`Open ${shortcut.label.toLowerCase()} and keep the call in a small window`} icon={shortcut.icon} onClick={shortcut.open} text={shortcut.label.toLowerCase()} />
        ))}
      {p.agenda && p.wide && !p.voiceStyle && (
        <button type="button" className="stage-head-button" onClick={p.agenda.onOpen}>
          <ListChecks size={16} aria-hidden="true" />
          Agenda
          {p.agenda.left && <span className="stage-head-note">{p.agenda.left}</span>}
        </button>
      )}
      {p.onShareWhiteboard && !p.voiceStyle && p.wide && (
        <HeaderButton title="Open the whiteboard for everyone in the call, live" icon={<PencilRuler size={16} />} onClick={p.onShareWhiteboard} text="Share whiteboard" />
      )}
      {p.onPopOut && p.wide && <HeaderButton label="Open the call in its own window" title="Open the call in its own window" icon={<ExternalLink size={16} />} onClick={p.onPopOut} />}
      {p.onShrink && <HeaderButton label="Make the call small and keep using Moxlin" title="Make the call small and keep using Moxlin" icon={<Minimize2 size={16} />} onClick={p.onShrink} />}
      {p.onInvite && <HeaderButton title="Add someone to the call" icon={<UserPlus size={16} />} onClick={p.onInvite} text="Invite" />}
    </header>
  );
}
