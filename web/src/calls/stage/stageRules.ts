/**
 * The call stage's pure rules: which view it shows, who sits in the middle, how the grid lays
 * out its tiles, and the few texts that depend on counts. Kept apart from the components so each
 * rule can be read (and checked) as a table.
 */
import type { CallPerson } from '../engine/types';
import { sharesScreen, showsCamera } from './stageModel';

export const GRID_GAP = 12;
export const WIDE_MIN_WIDTH = 768;
export const MIN_TILE_WIDE = 180;
export const MIN_TILE_NARROW = 120;

export type StageLayout = 'grid' | 'speaker';
export type StageView = 'faces' | 'spotlight' | 'grid';

export interface GridPlan {
  columns: number;
  /** Each tile's width in whole pixels. */
  tileWidth: number;
  /** Width over height of each tile. */
  ratio: number;
  /** True when the tiles do not fit and the grid scrolls from the top. */
  scrolls: boolean;
}

/** A tall area gets square tiles; anything wider gets 16:9. */
export function tileRatio(width: number, height: number): number {
  return height > 0 && width / height < 0.8 ? 1 : 16 / 9;
}

/**
 * The biggest tiles that fit `count` tiles in the area; when even those are narrower than the
 * minimum, as many minimum-width columns as fit, and the grid scrolls.
 */
export function gridPlan(count: number, width: number, height: number, wide: boolean, gap = GRID_GAP): GridPlan {
  const ratio = tileRatio(width, height);
  if (count <= 0 || width <= 0 || height <= 0) return { columns: 1, tileWidth: 0, ratio, scrolls: false };
  const minimum = wide ? MIN_TILE_WIDE : MIN_TILE_NARROW;
  let best = { columns: 1, width: -Infinity };
  for (let columns = 1; columns <= count; columns += 1) {
    const rows = Math.ceil(count / columns);
    const fit = Math.min((width - gap * (columns - 1)) / columns, ((height - gap * (rows - 1)) / rows) * ratio);
    if (fit > best.width) best = { columns, width: fit };
  }
  if (best.width >= minimum) return { columns: best.columns, tileWidth: Math.floor(best.width) - 1, ratio, scrolls: false };
  const columns = Math.max(1, Math.floor((width + gap) / (minimum + gap)));
  return { columns, tileWidth: Math.floor((width - gap * (columns - 1)) / columns) - 1, ratio, scrolls: true };
}

export function anyScreen(people: readonly CallPerson[]): boolean {
  return people.some(sharesScreen);
}

/** The remote participant speaking now, else the one remembered from before (if still here). */
export function lastRemoteSpeaker(people: readonly CallPerson[], remembered: string | null): string | null {
  const speaking = people.find((p) => !p.local && p.speaking);
  if (speaking) return speaking.identity;
  return remembered;
}

/**
 * Who takes the big tile: the pinned participant; else, in the speaker layout of a call of more
 * than one without a screen share, the last remote speaker (else the first remote participant).
 */
export function focusIdentity(input: { people: readonly CallPerson[]; pinned: string | null; layout: StageLayout; lastSpeaker: string | null }): string | null {
  const { people, pinned, layout, lastSpeaker } = input;
  if (pinned && people.some((p) => p.identity === pinned)) return pinned;
  if (anyScreen(people) || layout !== 'speaker' || people.length <= 1) return null;
  if (lastSpeaker && people.some((p) => p.identity === lastSpeaker && !p.local)) return lastSpeaker;
  return people.find((p) => !p.local)?.identity ?? null;
}

/** A voice call in which nobody shows a screen or a camera: big round buttons, "Voice call". */
export function isVoiceStyle(voice: boolean, people: readonly CallPerson[]): boolean {
  return voice && !people.some((p) => sharesScreen(p) || showsCamera(p));
}

export function chooseView(input: { dialing: boolean; live: boolean; voice: boolean; people: readonly CallPerson[]; focus: string | null }): StageView {
  const { dialing, live, voice, people, focus } = input;
  const localCamera = people.some((p) => p.local && showsCamera(p));
  const remoteCamera = people.some((p) => !p.local && showsCamera(p));
  if (dialing || !live) return 'faces';
  if (!anyScreen(people) && !remoteCamera && (voice || people.length <= 2 || !localCamera)) return 'faces';
  if (anyScreen(people) || focus) return 'spotlight';
  return 'grid';
}

/** A count on a badge: more than 99 reads "99+". */
export function badgeCount(count: number): string {
  return count > 99 ? '99+' : String(count);
}

/** The agenda's points: each non-empty line without its list mark ("-", "*", "•", "1.", "1)"). */
export function agendaPoints(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim().replace(/^(?:[-*•]|\d+[.)])\s*/, '').trim())
    .filter((line) => line !== '');
}

/** "<n> left" while some but not all points are ticked; nothing otherwise. */
export function agendaLeft(total: number, ticked: number): string | null {
  return ticked > 0 && ticked < total ? `${total - ticked} left` : null;
}

/** The sentence shown when a host's mute of another participant fails without the service's own. */
export function muteFailure(name: string): string {
  return name.trim() ? `${name}'s microphone could not be turned off.` : 'Their microphone could not be turned off.';
}

/** mm:ss, or h:mm:ss from an hour on. */
export function clock(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${s}` : `${m}:${s}`;
}
