/** The stage's side panel: the meeting chat, the agenda or the live transcript. */
import { Captions, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { EmptyState } from '../../ui/EmptyState';

export type PanelKind = 'chat' | 'agenda' | 'captions';

const TITLES: Record<PanelKind, string> = { chat: 'Meeting chat', agenda: 'Agenda', captions: 'Live transcript' };

export const TRANSCRIPT_NOT_BUILT = 'Live transcripts are not available in this build yet.';

export function SidePanel({ kind, wide, onClose, children }: { kind: PanelKind; wide: boolean; onClose(): void; children: ReactNode }) {
  return (
    <aside className={`stage-panel${wide ? '' : ' sheet'}`} aria-label={TITLES[kind]}>
      <header className="stage-panel-head">
        <h2>{TITLES[kind]}</h2>
        {wide ? (
          <button type="button" className="ghost btn-icon" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        ) : (
          <button type="button" onClick={onClose}>
            Close
          </button>
        )}
      </header>
      <div className="stage-panel-body">{children}</div>
    </aside>
  );
}

export function AgendaPanel({ points, ticked, canTick, onTick }: { points: string[]; ticked: ReadonlySet<number>; canTick: boolean; onTick(index: number, done: boolean): void }) {
  if (points.length === 0) return <EmptyState title="No agenda" >This meeting has no agenda points.</EmptyState>;
  return (
    <div className="stage-agenda">
      <p className="muted">Tick a point off when it is covered. Everyone in the call sees it.</p>
      <ol>
        {points.map((point, index) => (
          <li key={index} className={ticked.has(index) ? 'done' : undefined}>
            <label>
              <input type="checkbox" checked={ticked.has(index)} disabled={!canTick} onChange={(e) => onTick(index, e.target.checked)} />
              <span className="stage-agenda-number">{index + 1}.</span>
              <span>{point}</span>
            </label>
          </li>
        ))}
      </ol>
    </div>
  );
}

export function TranscriptPanel() {
  return (
    <EmptyState icon={<Captions size={22} />} title="Live transcript">
      <p>{TRANSCRIPT_NOT_BUILT}</p>
    </EmptyState>
  );
}
