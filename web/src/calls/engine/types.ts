/**
 * The call engine's public face: the state the stage and the meeting pages read, the actions they
 * call, and the call data messages. Nothing here imports the media SDK, so pages and the stage can
 * use these types without pulling the SDK into the entry bundle (the engine loads it on join).
 */

/** Where the window's one room connection stands. */
export type CallStatus = 'idle' | 'connecting' | 'live' | 'ended';

/** What `flip` toggles. */
export type MediaKind = 'mic' | 'cam' | 'screen';

/** The platform's device kinds, as the media device list names them. */
export type DeviceKind = 'audioinput' | 'videoinput' | 'audiooutput';

/** Device ids by kind; a missing kind means the default device. */
export type DeviceChoice = Partial<Record<DeviceKind, string>>;

export type ConnectionQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** A track that can be shown in an element; attach returns the matching detach. */
export interface MediaSource {
  readonly track: MediaStreamTrack | null;
  attach(element: HTMLMediaElement): () => void;
}

/** One of a participant's published tracks (microphone, camera or screen). */
export interface PublishedMedia {
  /** A track of this kind is published. */
  published: boolean;
  /** Published but muted (or not published at all). */
  muted: boolean;
  /** The track to show, when it is published and (for remote tracks) subscribed. */
  source: MediaSource | null;
}

export interface CallPerson {
  /** The room identity, `<user id>~<call device id>` for members. */
  identity: string;
  /** The text before the first `~` of the identity. */
  userId: string;
  /** The participant's name, else "Someone". */
  name: string;
  /** The avatar URL from the participant's metadata, or null. */
  avatar: string | null;
  /** This window's own participant. */
  local: boolean;
  speaking: boolean;
  quality: ConnectionQuality;
  mic: PublishedMedia;
  cam: PublishedMedia;
  screen: PublishedMedia;
}

/** The local participant's own toggle state for one kind. */
export interface LocalMedia {
  on: boolean;
  /** A toggle of this kind is running; another one is ignored until it ends. */
  busy: boolean;
}

export interface CallEngineState {
  status: CallStatus;
  /** Counts joins: what belonged to an earlier attempt (hands, reactions) is forgotten when it changes. */
  attempt: number;
  reconnecting: boolean;
  /** The webview will not play call sound until a user gesture (offer "Enable call sound"). */
  needsAudio: boolean;
  /** The microphone is published muted with an ended track (offer "Restore microphone"). */
  needsMicrophone: boolean;
  /** One user-readable message, or null. */
  problem: string | null;
  /** The local participant first, then the remote ones; empty while disconnected. */
  people: CallPerson[];
  me: CallPerson | null;
  mic: LocalMedia;
  cam: LocalMedia;
  screen: LocalMedia;
  canShare: boolean;
  /** Joined without audio beside another device of the same user. */
  companion: boolean;
  /** The room's own recording flag. */
  roomRecording: boolean;
  blurred: boolean;
  quiet: boolean;
  quietWorks: boolean;
}

export interface JoinOptions {
  mic: boolean;
  cam: boolean;
  /** May publish at all. */
  speak: boolean;
  devices?: DeviceChoice;
  companion?: boolean;
}

export interface CallDeviceLists {
  audioinput: MediaDeviceInfo[];
  videoinput: MediaDeviceInfo[];
  /** Empty where the platform cannot list outputs. */
  audiooutput: MediaDeviceInfo[];
}

/** Call data messages, one JSON object each on the room's reliable data channel. */
export type CallMessage =
  | { k: 'hand'; up: boolean }
  | { k: 'react'; e: string }
  | { k: 'rec'; up: boolean }
  | { k: 'agenda'; i: number; up: boolean }
  | { k: 'cc'; text: string }
  | { k: 'board'; text: string }
  | { k: 'muted'; to: string };

export type CallMessageKind = CallMessage['k'];

/** Receives (sender display name, message, sender identity). */
export type CallMessageHandler = (name: string, message: CallMessage, identity: string) => void;

/** `state` and `subscribe` work detached from the object (they are handed to React as they are). */
export interface CallEngine {
  state(): CallEngineState;
  /** Called after every state change; returns the unsubscribe function. */
  subscribe(listener: () => void): () => void;

  /** Resolves true once live; undefined when superseded or failed (then `problem` says why). */
  join(url: string, token: string, options: JoinOptions): Promise<true | undefined>;
  leave(): Promise<void>;
  flip(kind: MediaKind): Promise<void>;
  devices(): Promise<CallDeviceLists>;
  switchDevice(kind: DeviceKind, deviceId: string): Promise<void>;
  blur(on: boolean): Promise<void>;
  setQuiet(on: boolean): Promise<void>;

  /** Publishes to the whole room; failures are ignored. */
  send(message: CallMessage): Promise<void>;
  /** Returns the function that removes the handler. */
  listen(handler: CallMessageHandler): () => void;

  /** The published microphone's media track, or null. */
  micTrack(): MediaStreamTrack | null;
  restoreMicrophone(): Promise<void>;
  startAudio(): Promise<void>;

  /** Ends companion mode: call sound, and microphone and camera when the user may speak. */
  activate(cam: boolean, speak: boolean): Promise<void>;
  /** True once this device can take over the call with the microphone as `mic` asks. */
  readyForTransfer(mic: boolean): Promise<boolean>;
  reacquireTransferredMicrophone(): Promise<void>;

  /** Disconnects without a status change (the owner unmounts); a later join still works. */
  dispose(): void;
}

export interface CallReaction {
  id: number;
  emoji: string;
  /** Date.now() when it arrived; it rises for REACTION_SHOW_MS. */
  at: number;
}

/** What the in-call extras hold, by identity. */
export interface CallExtrasState {
  hands: ReadonlySet<string>;
  /** At most the last 8 per sender, oldest first. */
  reactions: ReadonlyMap<string, readonly CallReaction[]>;
  /** Identities that said they record locally. */
  recorders: ReadonlySet<string>;
  /** Ticked agenda points by index. */
  agenda: ReadonlySet<number>;
}

/** Hands, reactions, recording flags and agenda ticks shared over call data messages. */
/** `state` and `subscribe` work detached, as on the engine. */
export interface CallExtras {
  state(): CallExtrasState;
  subscribe(listener: () => void): () => void;
  raise(up: boolean): void;
  react(emoji: string): void;
  tick(index: number, up: boolean): void;
  /** Marks this window as recording (or not) and tells the room. */
  recording(up: boolean): void;
  dispose(): void;
}

export const REACTIONS = ['👍', '👏', '😂', '❤️', '🎉', '🤔', '🙏', '👀'] as const;
export const REACTION_SHOW_MS = 6700;
export const REACTIONS_PER_SENDER = 8;

/** The state of an engine that has not joined anything yet. */
export const IDLE_CALL_STATE: CallEngineState = Object.freeze({
  status: 'idle',
  attempt: 0,
  reconnecting: false,
  needsAudio: false,
  needsMicrophone: false,
  problem: null,
  people: [],
  me: null,
  mic: { on: false, busy: false },
  cam: { on: false, busy: false },
  screen: { on: false, busy: false },
  canShare: false,
  companion: false,
  roomRecording: false,
  blurred: false,
  quiet: true,
  quietWorks: false,
});
