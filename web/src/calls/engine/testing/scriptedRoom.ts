/**
 * Test support: a scripted stand-in for the media SDK's room. Each room the engine creates is kept
 * in `rooms`; its connect waits until the test settles it, so a test can interleave joins and
 * leaves at exactly the step it wants. Local tracks have plain capture-track states the test can
 * end or mute, as a webview does.
 */
import { RoomEvent, VideoPresets } from 'livekit-client';
import type { Sdk } from '../engine';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

export function deferred<T = void>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export class FakeCaptureTrack {
  muted = false;
  readyState: 'live' | 'ended' = 'live';
  constructor(readonly kind: 'audio' | 'video') {}
}

export class FakeTrack {
  readonly mediaStreamTrack: FakeCaptureTrack;
  readonly attached: HTMLMediaElement[] = [];
  restarts = 0;
  /** What the next restart does; by default it opens a live capture track. */
  onRestart: () => Promise<void> = async () => {
    this.mediaStreamTrack.readyState = 'live';
    this.mediaStreamTrack.muted = false;
  };
  constructor(readonly kind: 'audio' | 'video') {
    this.mediaStreamTrack = new FakeCaptureTrack(kind);
  }
  attach(element?: HTMLMediaElement): HTMLMediaElement {
    const el = element ?? document.createElement(this.kind === 'audio' ? 'audio' : 'video');
    this.attached.push(el);
    return el;
  }
  detach(): HTMLMediaElement[] {
    return this.attached.splice(0);
  }
  async restartTrack(): Promise<void> {
    this.restarts++;
    await this.onRestart();
  }
}

export class FakePublication {
  isMuted = false;
  constructor(
    readonly source: string,
    public track: FakeTrack | undefined,
    readonly trackSid = `TR_${source}`,
  ) {}
}

class FakeParticipant {
  name = '';
  metadata = '';
  isSpeaking = false;
  connectionQuality = 'excellent';
  readonly trackPublications = new Map<string, FakePublication>();
  constructor(readonly identity: string) {}
  get audioTrackPublications(): Map<string, FakePublication> {
    return new Map([...this.trackPublications].filter(([, p]) => p.track?.kind === 'audio'));
  }
  publication(source: string): FakePublication | undefined {
    return this.trackPublications.get(source);
  }
}

/** One scripted answer per call of an enable method; without one, it succeeds. */
type Enabler = (on: boolean, options?: unknown) => Promise<void>;

export class FakeLocalParticipant extends FakeParticipant {
  readonly sent: Uint8Array[] = [];
  readonly calls: { source: string; on: boolean; options?: unknown }[] = [];
  readonly script: Partial<Record<'microphone' | 'camera' | 'screen_share', Enabler>> = {};

  get isMicrophoneEnabled() {
    return this.enabled('microphone');
  }
  get isCameraEnabled() {
    return this.enabled('camera');
  }
  get isScreenShareEnabled() {
    return this.enabled('screen_share');
  }
  private enabled(source: string): boolean {
    const pub = this.publication(source);
    return !!pub && !pub.isMuted;
  }
  private async setEnabled(source: 'microphone' | 'camera' | 'screen_share', on: boolean, options?: unknown) {
    this.calls.push({ source, on, ...(options ? { options } : {}) });
    await this.script[source]?.(on, options);
    let pub = this.publication(source);
    if (on && !pub) {
      pub = new FakePublication(source, new FakeTrack(source === 'microphone' ? 'audio' : 'video'));
      this.trackPublications.set(source, pub);
    }
    if (pub) {
      if (on && pub.track?.mediaStreamTrack.readyState === 'ended') await pub.track.restartTrack();
      pub.isMuted = !on;
    }
    return pub;
  }
  setMicrophoneEnabled(on: boolean) {
    return this.setEnabled('microphone', on);
  }
  setCameraEnabled(on: boolean) {
    return this.setEnabled('camera', on);
  }
  setScreenShareEnabled(on: boolean, options?: unknown) {
    return this.setEnabled('screen_share', on, options);
  }
  async publishData(data: Uint8Array) {
    this.sent.push(data);
  }
}

export class FakeRemoteParticipant extends FakeParticipant {
  /** Publishes and subscribes a track of `source`, as the SDK reports it. */
  publish(room: FakeRoom, source: string): FakeTrack {
    const track = new FakeTrack(source === 'microphone' ? 'audio' : 'video');
    const pub = new FakePublication(source, track);
    this.trackPublications.set(source, pub);
    room.emit(RoomEvent.TrackSubscribed, track, pub, this);
    return track;
  }
  /** Stops publishing `source`: the SDK unsubscribes its track first. */
  unpublish(room: FakeRoom, source: string): void {
    const pub = this.trackPublications.get(source);
    this.trackPublications.delete(source);
    if (pub?.track) room.emit(RoomEvent.TrackUnsubscribed, pub.track, pub, this);
  }
}

export class FakeRoom {
  static devices: MediaDeviceInfo[] = [];
  static getLocalDevices(kind?: string) {
    return Promise.resolve(FakeRoom.devices.filter((d) => !kind || d.kind === kind));
  }

  state = 'disconnected';
  canPlaybackAudio = true;
  isRecording = false;
  disconnects = 0;
  connection = deferred();
  startAudioCalls = 0;
  switchAnswer: () => Promise<boolean> = async () => true;
  readonly switched: [string, string][] = [];
  readonly localParticipant = new FakeLocalParticipant('me~dev-1');
  readonly remoteParticipants = new Map<string, FakeRemoteParticipant>();
  readonly connectedTo: [string, string][] = [];
  private readonly handlers = new Map<string, ((...args: unknown[]) => void)[]>();

  constructor(readonly options: unknown) {
    rooms.push(this);
  }
  on(event: string, handler: (...args: unknown[]) => void) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }
  emit(event: string, ...args: unknown[]) {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }
  async connect(url: string, token: string) {
    this.connectedTo.push([url, token]);
    // A room disconnected while connecting still finishes connecting here, the harder case for
    // the engine: it must notice the room is no longer wanted and drop it.
    await this.connection.promise;
    this.state = 'connected';
  }
  async disconnect() {
    this.disconnects++;
    const was = this.state;
    this.state = 'disconnected';
    if (was === 'connected') this.emit(RoomEvent.Disconnected);
  }
  async startAudio() {
    this.startAudioCalls++;
  }
  switchActiveDevice(kind: string, id: string) {
    this.switched.push([kind, id]);
    return this.switchAnswer();
  }
  /** A remote participant joins (already connected, like the SDK's event). */
  arrive(identity: string, name = ''): FakeRemoteParticipant {
    const p = new FakeRemoteParticipant(identity);
    p.name = name;
    this.remoteParticipants.set(identity, p);
    this.emit(RoomEvent.ParticipantConnected, p);
    return p;
  }
  /** Data from a participant, as the SDK hands it over. */
  receive(from: FakeRemoteParticipant | undefined, payload: string | Uint8Array) {
    this.emit(RoomEvent.DataReceived, typeof payload === 'string' ? new TextEncoder().encode(payload) : payload, from);
  }
}

export const rooms: FakeRoom[] = [];

export const scriptedSdk = { Room: FakeRoom, RoomEvent, VideoPresets } as unknown as Sdk;
