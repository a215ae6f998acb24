/**
 * One picture on the stage: a participant's camera or screen, or their avatar; rings for speaking
 * and a raised hand, reactions rising, a name plate, and the per-tile actions on hover or focus.
 */
import { Hand, Maximize2, MicOff, Minimize2, Pin, PinOff, WifiOff } from 'lucide-react';
import { useEffect, useRef, type CSSProperties } from 'react';
import { Avatar } from '../../ui/Avatar';
import type { CallPerson, CallReaction, MediaSource } from '../engine/types';
import { micOff, sharesScreen, showsCamera } from './stageModel';

export interface TileItem {
  /** Unique on the stage: the identity, with `#screen` for a shared screen. */
  key: string;
  person: CallPerson;
  kind: 'person' | 'screen';
}

/** Each participant's tile, and one more for each shared screen (screens first). */
export function tilesOf(people: readonly CallPerson[]): TileItem[] {
  const screens = people.filter(sharesScreen).map((person) => ({ key: `${person.identity}#screen`, person, kind: 'screen' as const }));
  return [...screens, ...people.map((person) => ({ key: person.identity, person, kind: 'person' as const }))];
}

export function Video({ source, mirrored, fit }: { source: MediaSource; mirrored: boolean; fit: 'cover' | 'contain' }) {
  const element = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const video = element.current;
    if (!video) return;
    return source.attach(video);
  }, [source]);
  return <video ref={element} className={`stage-video fit-${fit}${mirrored ? ' mirrored' : ''}`} autoPlay playsInline muted />;
}

/** Where a reaction rises: a stable spot between 36 % and 63 % of the tile's width. */
function riseAt(id: number): string {
  return `${36 + ((id * 0.618034) % 1) * 27}%`;
}

/** The sender's reactions, each rising from its own spot over the sender's picture. */
export function RisingReactions({ name, reactions }: { name: string; reactions: readonly CallReaction[] }) {
  if (reactions.length === 0) return null;
  return (
    <span className="stage-reactions" aria-live="polite">
      {reactions.map((r) => (
        <span key={r.id} className="stage-reaction" style={{ left: riseAt(r.id) }} role="img" aria-label={`${name} reacted ${r.emoji}`}>
          {r.emoji}
        </span>
      ))}
    </span>
  );
}

export interface TileControls {
  /** Only with the page's mute action, for remote participants whose microphone is on. */
  onMute?(): void;
  pinned: boolean;
  /** Pinning is offered only when more than two are in the call (with two it changes nothing). */
  onPin?(): void;
  fill: boolean;
  onFill?(): void;
}

export function Tile({
  item,
  hand,
  reactions,
  size,
  controls,
  style,
}: {
  item: TileItem;
  hand: boolean;
  reactions: readonly CallReaction[];
  size: 'big' | 'small' | 'normal';
  controls: TileControls;
  style?: CSSProperties;
}) {
  const { person, kind } = item;
  const screen = kind === 'screen';
  const media = screen ? person.screen : person.cam;
  const source = screen ? (sharesScreen(person) ? media.source : null) : showsCamera(person) ? media.source : null;
  const name = screen ? `${person.name}'s screen` : person.local ? `${person.name} (you)` : person.name;
  const classes = ['stage-tile', `stage-tile-${size}`];
  if (!screen && person.speaking) classes.push('speaking');
  if (!screen && hand) classes.push('hand-up');
  return (
    <figure className={classes.join(' ')} style={style} data-identity={person.identity} data-kind={kind} onDoubleClick={size === 'big' ? controls.onFill : undefined}>
      {source ? (
        <Video source={source} mirrored={person.local && !screen} fit={screen ? 'contain' : 'cover'} />
      ) : (
        <div className="stage-tile-face">
          {/* The stage draws the avatar larger than the design system's sizes (by tile size). */}
          <Avatar name={person.name} url={person.avatar} size="lg" />
        </div>
      )}
      {!screen && hand && (
        <span className="stage-hand">
          <Hand size={14} aria-hidden="true" /> Hand up
        </span>
      )}
      {!screen && <RisingReactions name={person.name} reactions={reactions} />}
      <TileActions name={person.name} controls={controls} />
      <figcaption className="stage-plate">
        {!screen && micOff(person) && (
          <span className="stage-muted" role="img" aria-label="Muted" title="Muted">
            <MicOff size={14} aria-hidden="true" />
          </span>
        )}
        <span className="stage-name">{name}</span>
        {(person.quality === 'poor' || person.quality === 'lost') && (
          <span className={`stage-quality ${person.quality}`} role="img" aria-label={person.quality === 'poor' ? 'Weak connection' : 'Connection lost'} title={person.quality === 'poor' ? 'Weak connection' : 'Connection lost'}>
            <WifiOff size={14} aria-hidden="true" />
          </span>
        )}
      </figcaption>
    </figure>
  );
}

function TileActions({ name, controls }: { name: string; controls: TileControls }) {
  const { onMute, onPin, pinned, onFill, fill } = controls;
  if (!onMute && !onPin && !onFill) return null;
  return (
    <div className="stage-tile-actions">
      {onMute && (
        <button type="button" className="stage-tile-action" aria-label={`Mute ${name}`} title={`Turn off ${name}'s microphone`} onClick={onMute}>
          <MicOff size={16} aria-hidden="true" />
        </button>
      )}
      {onPin && (
        <button type="button" className="stage-tile-action" aria-label={pinned ? `Unpin ${name}` : `Pin ${name}`} title={pinned ? 'Unpin' : 'Pin to the middle'} onClick={onPin}>
          {pinned ? <PinOff size={16} aria-hidden="true" /> : <Pin size={16} aria-hidden="true" />}
        </button>
      )}
      {onFill && (
        <button type="button" className="stage-tile-action" aria-label={fill ? 'Show everyone again' : 'Fill the window'} title={fill ? 'Show everyone again (Esc)' : 'Fill the window'} onClick={onFill}>
          {fill ? <Minimize2 size={16} aria-hidden="true" /> : <Maximize2 size={16} aria-hidden="true" />}
        </button>
      )}
    </div>
  );
}
