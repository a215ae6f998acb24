/** The stage's three views: faces (avatars, or the dial), spotlight (one big tile and a strip), grid. */
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Avatar } from '../../ui/Avatar';
import { LoadingSpinner } from '../../ui/Spinner';
import { Hand } from 'lucide-react';
import type { CallExtrasState, CallPerson, CallReaction } from '../engine/types';
import type { DialState } from './stageModel';
import { gridPlan, GRID_GAP } from './stageRules';
import { RisingReactions, Tile, type TileControls, type TileItem, Video } from './Tile';
import { showsCamera } from './stageModel';

/** The area's size, followed as it changes. */
export function useAreaSize<T extends HTMLElement>(): [React.RefObject<T | null>, { width: number; height: number }] {
  const ref = useRef<T>(null);
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, size];
}

export type ControlsOf = (item: TileItem, size: 'big' | 'small' | 'normal') => TileControls;

export function GridView({ tiles, extras, wide, controlsOf }: { tiles: TileItem[]; extras: CallExtrasState; wide: boolean; controlsOf: ControlsOf }) {
  const [ref, { width, height }] = useAreaSize<HTMLDivElement>();
  const plan = gridPlan(tiles.length, width, height, wide);
  return (
    <div ref={ref} className={`stage-grid${plan.scrolls ? ' scrolls' : ''}`} style={{ gap: GRID_GAP, gridTemplateColumns: `repeat(${plan.columns}, ${plan.tileWidth}px)` }}>
      {tiles.map((item) => (
        <Tile
          key={item.key}
          item={item}
          size="normal"
          hand={extras.hands.has(item.person.identity)}
          reactions={extras.reactions.get(item.person.identity) ?? []}
          controls={controlsOf(item, 'normal')}
          style={{ width: plan.tileWidth, aspectRatio: String(plan.ratio) }}
        />
      ))}
    </div>
  );
}

export function SpotlightView({ big, strip, extras, fill, controlsOf }: { big: TileItem; strip: TileItem[]; extras: CallExtrasState; fill: boolean; controlsOf: ControlsOf }) {
  const of = (item: TileItem) => ({ hand: extras.hands.has(item.person.identity), reactions: extras.reactions.get(item.person.identity) ?? [] });
  return (
    <div className={`stage-spotlight${fill ? ' fill' : ''}`}>
      <div className="stage-spotlight-main">
        <Tile item={big} size="big" controls={controlsOf(big, 'big')} {...of(big)} />
      </div>
      {!fill && strip.length > 0 && (
        <div className="stage-strip" role="list" aria-label="Everyone else">
          {strip.map((item) => (
            <div role="listitem" key={item.key}>
              <Tile item={item} size="small" controls={controlsOf(item, 'small')} {...of(item)} />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

interface FaceProps {
  name: string;
  label?: string;
  avatar: string | null;
  note?: string;
  speaking?: boolean;
  hand?: boolean;
  reactions?: readonly CallReaction[];
}

function Face({ name, label, avatar, note, speaking, hand, reactions = [] }: FaceProps) {
  return (
    <div className={`stage-face${speaking ? ' speaking' : ''}${hand ? ' hand-up' : ''}`}>
      <span className="stage-face-picture">
        <Avatar name={name} url={avatar} size="lg" />
        <RisingReactions name={name} reactions={reactions} />
      </span>
      <span className="stage-face-name">{label ?? name}</span>
      {hand && (
        <span className="stage-face-hand">
          <Hand size={14} aria-hidden="true" /> Hand up
        </span>
      )}
      {note && <span className="stage-face-note">{note}</span>}
    </div>
  );
}

/**
 * Avatars instead of pictures: while connecting or dialing, in voice calls, and while nobody
 * shows anything worth a grid. The local camera, when on, sits small in the corner.
 */
export function FacesView({
  title,
  people,
  extras,
  live,
  dial,
  duration,
}: {
  title: string;
  people: CallPerson[];
  extras: CallExtrasState;
  live: boolean;
  dial: DialState | null;
  duration: string | null;
}) {
  const me = people.find((p) => p.local) ?? null;
  const myCamera = me && showsCamera(me) ? me.cam.source : null;
  let faces: ReactNode;
  let status: ReactNode;
  if (dial) {
    faces = dial.people.map((p) => <Face key={p.identity} name={p.name} avatar={p.avatar} note={p.note} />);
    status = dial.status;
  } else if (!live) {
    faces = null;
    status = (
      <span className="stage-connecting">
        <LoadingSpinner label="Connecting" size="sm" /> Connecting…
      </span>
    );
  } else {
    const others = people.filter((p) => !p.local);
    const shown = people.length <= 2 ? (others.length > 0 ? others : people) : people;
    faces = shown.map((p) => (
      <Face
        key={p.identity}
        name={p.name}
        label={p.local ? `${p.name} (you)` : undefined}
        avatar={p.avatar}
        speaking={p.speaking}
        hand={extras.hands.has(p.identity)}
        reactions={extras.reactions.get(p.identity)}
      />
    ));
    status = people.length <= 1 ? 'Waiting for others to join' : (duration ?? `${people.length} people`);
  }
  const showTitle = !!dial || !live || people.length > 2;
  return (
    <div className={`stage-faces${dial && myCamera ? ' dialing-over-camera' : ''}`}>
      {dial && myCamera && (
        <div className="stage-faces-backdrop" aria-hidden="true">
          <Video source={myCamera} mirrored fit="cover" />
        </div>
      )}
      <div className="stage-faces-row">{faces}</div>
      {showTitle && <p className="stage-faces-title">{title}</p>}
      <p className="stage-faces-status" role="status">
        {status}
      </p>
      {!dial && myCamera && (
        <div className="stage-self-view" aria-label="Your camera">
          <Video source={myCamera} mirrored fit="cover" />
        </div>
      )}
    </div>
  );
}
