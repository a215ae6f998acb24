/**
 * What the call stage reads of a participant beyond the engine's own state, and what its page
 * hands it: the page's actions, the dial state and the places the call can sit beside.
 */
import type { ReactNode } from 'react';
import type { CallPerson } from '../engine/types';

/** Whether a participant shows a camera or a screen now (published and not muted). */
export function showsCamera(person: CallPerson): boolean {
  return person.cam.published && !person.cam.muted;
}

export function sharesScreen(person: CallPerson): boolean {
  return person.screen.published && !person.screen.muted;
}

/** The microphone is off when it is not published or muted. */
export function micOff(person: CallPerson): boolean {
  return !person.mic.published || person.mic.muted;
}

/** A place the call can stay small beside: a board, the task list. */
export interface BesideShortcut {
  label: string;
  icon?: ReactNode;
  open(): void;
}

export interface StageActions {
  leave?(): void;
  popOut?(): void;
  shareWhiteboard?(): void;
  shrink?(): void;
  endForEveryone?(): Promise<unknown> | void;
  invite?(): void;
  showInvited?(): void;
  /** A host turns another participant's microphone off; resolves null when done, else the sentence to show. */
  mute?(person: { identity: string; name: string }): Promise<string | null>;
}

export interface DialState {
  /** The people rung, each with a note ("Ringing", "Declined"). */
  people: { identity: string; name: string; avatar: string | null; note: string }[];
  status: string;
  /** When someone answered a direct call (for its running time). */
  answeredAt: number | null;
}
