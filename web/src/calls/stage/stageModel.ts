/**
 * What the call stage reads and calls: its own view of the call engine, kept narrow so the stage
 * draws from plain data and a small adapter maps the engine's state onto it.
 */

/** Anything that can show itself in a video element (the SDK's tracks can). */
export interface VideoSource {
  attach(element: HTMLVideoElement): unknown;
  detach(element: HTMLVideoElement): unknown;
}

export type ConnectionQuality = 'good' | 'poor' | 'lost' | 'unknown';

export interface StagePerson {
  identity: string;
  name: string;
  avatar: string | null;
  local: boolean;
  speaking: boolean;
  micOn: boolean;
  /** The camera picture while the camera is on and unmuted. */
  camera: VideoSource | null;
  /** The shared screen while sharing. */
  screen: VideoSource | null;
  quality: ConnectionQuality;
}

export type DeviceKind = 'audioinput' | 'videoinput' | 'audiooutput';
export type ToggleKind = 'mic' | 'cam' | 'screen';

export interface DeviceChoice {
  deviceId: string;
  label: string;
}

export type DeviceLists = Record<DeviceKind, DeviceChoice[]>;

/** A call data message: a JSON object named by its kind `k`. */
export type CallMessage = { k: string } & Record<string, unknown>;
export type MessageHandler = (name: string, message: CallMessage, identity: string) => void;

export interface StageEngineState {
  status: 'idle' | 'connecting' | 'live' | 'ended';
  reconnecting: boolean;
  needsAudio: boolean;
  needsMicrophone: boolean;
  problem: string | null;
  /** The local participant first. */
  people: StagePerson[];
  mic: boolean;
  cam: boolean;
  screen: boolean;
  canShare: boolean;
  roomRecording: boolean;
  blurred: boolean;
  quiet: boolean;
  quietWorks: boolean;
}

export interface StageEngine {
  state: StageEngineState;
  flip(kind: ToggleKind): Promise<unknown>;
  switchDevice(kind: DeviceKind, deviceId: string): Promise<unknown>;
  devices(): Promise<DeviceLists>;
  setQuiet(on: boolean): unknown;
  blur(on: boolean): unknown;
  restoreMicrophone(): Promise<unknown>;
  startAudio(): Promise<unknown>;
  send(message: CallMessage): Promise<unknown> | void;
  listen(handler: MessageHandler): () => void;
}

export interface Reaction {
  id: number;
  emoji: string;
  /** Where it rises, as a share of the tile's width (0.36 to 0.63). */
  x: number;
}

/** Hands, reactions and agenda ticks of the call, shared through call data messages. */
export interface CallExtras {
  hands: ReadonlySet<string>;
  reactions: ReadonlyMap<string, readonly Reaction[]>;
  ticks: ReadonlySet<number>;
  raise(up: boolean): void;
  react(emoji: string): void;
  tick(index: number, done: boolean): void;
}

/** A place the call can stay small beside: a board, the task list. */
export interface BesideShortcut {
  label: string;
  icon?: React.ReactNode;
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
  /** Answers the service's refusal as a sentence, or null when the mute went through. */
  mute?(identity: string): Promise<string | null>;
}

export interface DialState {
  /** The people rung, each with a note ("Ringing", "Declined"). */
  people: { identity: string; name: string; avatar: string | null; note: string }[];
  status: string;
  /** When someone answered a direct call (for its running time). */
  answeredAt: number | null;
}

export const REACTIONS = ['👍', '👏', '😂', '❤️', '🎉', '🤔', '🙏', '👀'] as const;
