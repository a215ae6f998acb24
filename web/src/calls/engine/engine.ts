/**
 * The call engine: one per window (or guest page), owning one room connection at a time.
 *
 * Joins, leaves and device actions interleave across awaits, so every join and leave raises a
 * generation counter, and every event handler and awaited step checks that its room is still the
 * current one: a superseded join disconnects its own room and never touches the one that replaced
 * it. The media SDK is loaded on the first join, so pages that never call load none of it.
 */
import type { LocalTrack, Participant, RemoteTrack, Room, RoomOptions, Track, TrackPublication } from 'livekit-client';
import { isDesktop } from '../../bridge/desktop';
import { decodeCallMessage, encodeCallMessage } from './messages';
import { personOf } from './people';
import { chooseDevices, storeCamera, storeDevice, storedCamera, storedDevices, storedQuiet, type ChoiceStore } from './storedChoices';
import { TroubleSpell } from './troubleSpell';
import {
  BLUR_NOT_BUILT,
  COMPANION_REFUSAL,
  DEVICE_FAILED,
  DEVICE_REFUSED,
  MEDIA_INTERRUPTED,
  NATIVE_SCREEN_NOT_BUILT,
  NOISE_FILTER_NOT_BUILT,
  TRANSFER_FAILED,
  isCancelledShare,
  joinErrorMessage,
  mediaErrorMessage,
} from './wording';
import {
  IDLE_CALL_STATE,
  type CallDeviceLists,
  type CallEngine,
  type CallEngineState,
  type CallMessage,
  type CallMessageHandler,
  type DeviceChoice,
  type DeviceKind,
  type JoinOptions,
  type MediaKind,
} from './types';

export type Sdk = Pick<typeof import('livekit-client'), 'Room' | 'RoomEvent' | 'VideoPresets'>;

export interface EngineDeps {
  loadSdk?: () => Promise<Sdk>;
  /** Whose stored choices apply: the signed-in user's id, else "guest". */
  user?: () => string;
  store?: ChoiceStore | null;
  desktop?: boolean;
  /** The platform's media devices (ids only; no permission prompt). */
  listDevices?: () => Promise<readonly { kind: string; deviceId: string }[]>;
  now?: () => number;
}

const WATCHDOG_MS = 1000;
const MIC = 'microphone';
const CAM = 'camera';

/** Every join creates its room with exactly these options; the rest stays at the SDK's defaults. */
export function roomOptionsFor(sdk: Sdk, devices: DeviceChoice): RoomOptions {
  const options: RoomOptions = {
    adaptiveStream: true,
    dynacast: true,
    publishDefaults: { screenShareEncoding: { maxBitrate: 3_000_000, maxFramerate: 15 } },
    audioCaptureDefaults: {
      channelCount: 1,
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
      ...(devices.audioinput ? { deviceId: devices.audioinput } : {}),
    },
    videoCaptureDefaults: {
      resolution: sdk.VideoPresets.h720.resolution,
      ...(devices.videoinput ? { deviceId: devices.videoinput } : {}),
    },
  };
  if (devices.audiooutput) options.audioOutput = { deviceId: devices.audiooutput };
  return options;
}

const isTroubled = (track: MediaStreamTrack | undefined): boolean => !!track && (track.muted || track.readyState === 'ended');

/** A published local capture track that can be reopened. */
function restartable(track: Track | undefined): track is LocalTrack {
  return !!track && typeof (track as unknown as Partial<LocalTrack>).restartTrack === 'function';
}

function publicationOf(p: Participant, source: string): TrackPublication | undefined {
  for (const pub of p.trackPublications.values()) if ((pub.source as string) === source) return pub;
  return undefined;
}

/** The platform's media devices, where there are any (not in every webview, nor in Node). */
const mediaDevices = (): MediaDevices | undefined => (typeof navigator === 'undefined' ? undefined : navigator.mediaDevices);

const defaultListDevices = async () => {
  try {
    return (await mediaDevices()?.enumerateDevices()) ?? [];
  } catch {
    return [];
  }
};

const defaultStore = (): ChoiceStore | null => {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
};

const canCaptureDisplay = () => typeof mediaDevices()?.getDisplayMedia === 'function';

interface Flags {
  status: CallEngineState['status'];
  attempt: number;
  reconnecting: boolean;
  needsAudio: boolean;
  needsMicrophone: boolean;
  problem: string | null;
  companion: boolean;
}

export function createCallEngine(deps: EngineDeps = {}): CallEngine {
  const loadSdk = deps.loadSdk ?? (() => import('livekit-client'));
  const user = deps.user ?? (() => 'guest');
  const store = deps.store === undefined ? defaultStore() : deps.store;
  const desktop = deps.desktop ?? isDesktop();
  const listDevices = deps.listDevices ?? defaultListDevices;
  const now = deps.now ?? (() => Date.now());

  let generation = 0;
  let room: Room | null = null;
  let sdk: Sdk | null = null;
  let container: HTMLElement | null = null;
  let flags: Flags = { ...IDLE_CALL_STATE, companion: false };
  const busy = new Set<string>();
  const listeners = new Set<() => void>();
  const handlers = new Set<CallMessageHandler>();
  let snapshot: CallEngineState = { ...IDLE_CALL_STATE, canShare: desktop || canCaptureDisplay(), quiet: storedQuiet(store) };
  let spell = new TroubleSpell();
  let recovering = false;
  let watchdog: ReturnType<typeof setInterval> | null = null;

  const isCurrent = (r: Room) => r === room;

  function refresh(): void {
    const r = room;
    const lp = r?.localParticipant;
    // People stay listed through a reconnect; only a room not (or no longer) connected has none.
    const inRoom = !!r && r.state !== 'disconnected' && r.state !== 'connecting';
    const people = inRoom && lp ? [personOf(lp, true), ...[...r.remoteParticipants.values()].map((p) => personOf(p, false))] : [];
    snapshot = {
      ...flags,
      people,
      me: people[0] ?? null,
      mic: { on: !!lp?.isMicrophoneEnabled, busy: busy.has('mic') },
      cam: { on: !!lp?.isCameraEnabled, busy: busy.has('cam') },
      screen: { on: !!lp?.isScreenShareEnabled, busy: busy.has('screen') },
      canShare: desktop || canCaptureDisplay(),
      roomRecording: !!r?.isRecording,
      blurred: false,
      quiet: storedQuiet(store),
      quietWorks: false,
    };
    for (const listener of [...listeners]) listener();
  }

  function set(change: Partial<Flags>): void {
    flags = { ...flags, ...change };
    refresh();
  }

  function removeContainer(): void {
    container?.remove();
    container = null;
  }

  /** Disconnects a room that is no longer wanted; its own events are ignored from here on. */
  function drop(r: Room, box: HTMLElement | null): void {
    void r.disconnect().catch(() => undefined);
    box?.remove();
  }

  function stopWatching(): void {
    if (watchdog !== null) clearInterval(watchdog);
    watchdog = null;
    if (typeof window !== 'undefined') {
      window.removeEventListener('focus', wake);
      window.removeEventListener('pageshow', wake);
      document.removeEventListener('visibilitychange', onVisibility);
    }
    mediaDevices()?.removeEventListener?.('devicechange', wake);
  }

  function startWatching(): void {
    stopWatching();
    spell = new TroubleSpell();
    watchdog = setInterval(tick, WATCHDOG_MS);
    if (typeof window !== 'undefined') {
      window.addEventListener('focus', wake);
      window.addEventListener('pageshow', wake);
      document.addEventListener('visibilitychange', onVisibility);
    }
    mediaDevices()?.addEventListener?.('devicechange', wake);
  }

  const visible = () => typeof document === 'undefined' || document.visibilityState === 'visible';
  const wake = () => void recover(false);
  const onVisibility = () => {
    if (visible()) wake();
  };

  /** Disconnects the current room and forgets it, without a status change. */
  function closeRoom(): void {
    stopWatching();
    const r = room;
    room = null;
    if (r) drop(r, container);
    removeContainer();
  }

  function attachAudio(track: RemoteTrack): void {
    if (!container || flags.companion || track.kind !== 'audio') return;
    container.append(track.attach());
  }

  function wire(r: Room, s: Sdk): void {
    const E = s.RoomEvent;
    const on = (event: string, handler: (...args: never[]) => void) =>
      r.on(event as never, ((...args: never[]) => {
        if (isCurrent(r)) handler(...args);
      }) as never);
    on(E.TrackSubscribed, (track: RemoteTrack) => {
      attachAudio(track);
      refresh();
    });
    on(E.TrackUnsubscribed, (track: RemoteTrack) => {
      // Only the engine's own sound elements are removed; tiles own theirs.
      for (const element of track.detach()) if (container?.contains(element)) element.remove();
      refresh();
    });
    for (const event of [
      E.ParticipantConnected,
      E.ParticipantDisconnected,
      E.TrackMuted,
      E.TrackUnmuted,
      E.TrackPublished,
      E.TrackUnpublished,
      E.LocalTrackPublished,
      E.LocalTrackUnpublished,
      E.RecordingStatusChanged,
      E.ActiveSpeakersChanged,
      E.ParticipantNameChanged,
      E.ParticipantMetadataChanged,
      E.ConnectionQualityChanged,
    ]) {
      on(event, refresh);
    }
    on(E.AudioPlaybackStatusChanged, () => set({ needsAudio: !r.canPlaybackAudio }));
    on(E.DataReceived, (payload: Uint8Array, participant?: Participant) => {
      const message = decodeCallMessage(payload);
      // Data the service itself sends has no participant; call data comes from people.
      if (!message || !participant) return;
      for (const handler of [...handlers]) handler(participant.name || 'Someone', message, participant.identity);
    });
    on(E.Reconnecting, () => set({ reconnecting: true }));
    on(E.Reconnected, () => set({ reconnecting: false, needsAudio: !r.canPlaybackAudio }));
    on(E.Disconnected, () => void leave());
  }

  async function join(url: string, token: string, options: JoinOptions): Promise<true | undefined> {
    const mine = ++generation;
    closeRoom();
    flags = {
      status: 'connecting',
      attempt: flags.attempt + 1,
      reconnecting: false,
      needsAudio: false,
      needsMicrophone: false,
      problem: null,
      companion: !!options.companion,
    };
    refresh();

    let devices: DeviceChoice;
    let s: Sdk;
    try {
      devices = chooseDevices(storedDevices(store, user()), await listDevices(), options.devices);
      s = sdk ??= await loadSdk();
    } catch (error) {
      if (mine === generation) set({ status: 'idle', problem: joinErrorMessage(error) });
      return undefined;
    }
    if (mine !== generation) return undefined;

    const r = new s.Room(roomOptionsFor(s, devices));
    const box = document.createElement('div');
    box.hidden = true;
    box.dataset.callAudio = '';
    document.body.append(box);
    room = r;
    container = box;
    wire(r, s);

    const stale = () => {
      if (isCurrent(r)) return false;
      drop(r, box);
      return true;
    };
    try {
      await r.connect(url, token);
      if (stale()) return undefined;
      await r.startAudio().catch(() => undefined);
      if (stale()) return undefined;
      flags = { ...flags, needsAudio: !r.canPlaybackAudio };
      if (options.speak && !flags.companion) {
        await setUpMedia(r, options.mic, storedCamera(store, user()) ?? options.cam);
        if (stale()) return undefined;
      }
      startWatching();
      set({ status: 'live' });
      return true;
    } catch (error) {
      drop(r, box);
      if (isCurrent(r)) {
        room = null;
        container = null;
        set({ status: 'idle', problem: joinErrorMessage(error) });
      }
      return undefined;
    }
  }

  /** Microphone and camera as asked; a device that fails sets the problem and the call goes on. */
  async function setUpMedia(r: Room, mic: boolean, cam: boolean): Promise<void> {
    const lp = r.localParticipant;
    const attempt = async (enable: () => Promise<unknown>) => {
      try {
        await enable();
      } catch (error) {
        if (isCurrent(r)) flags = { ...flags, problem: mediaErrorMessage(error, desktop) };
      }
    };
    if (mic) await attempt(() => lp.setMicrophoneEnabled(true));
    if (!isCurrent(r)) return;
    if (cam) await attempt(() => lp.setCameraEnabled(true));
  }

  async function leave(): Promise<void> {
    generation++;
    const r = room;
    closeRoom();
    set({ status: 'ended', reconnecting: false, needsAudio: false, needsMicrophone: false });
    // Awaited after the state change, so a slow disconnect never holds the window in the call.
    if (r) await r.disconnect().catch(() => undefined);
  }

  async function flip(kind: MediaKind): Promise<void> {
    if (busy.has(kind)) return;
    if (flags.companion && kind !== 'screen') {
      set({ problem: COMPANION_REFUSAL });
      return;
    }
    const r = room;
    if (!r) return;
    const lp = r.localParticipant;
    busy.add(kind);
    refresh();
    try {
      if (kind === 'mic') await lp.setMicrophoneEnabled(!lp.isMicrophoneEnabled);
      else if (kind === 'cam') {
        const on = !lp.isCameraEnabled;
        await lp.setCameraEnabled(on);
        storeCamera(store, user(), on);
      } else if (desktop) throw new Error(NATIVE_SCREEN_NOT_BUILT);
      else {
        await lp.setScreenShareEnabled(!lp.isScreenShareEnabled, {
          audio: true,
          systemAudio: 'include',
          resolution: { width: 1920, height: 1080, frameRate: 15 },
          contentHint: 'detail',
        });
      }
    } catch (error) {
      if (isCurrent(r) && !(kind === 'screen' && isCancelledShare(error))) {
        flags = { ...flags, problem: kind === 'screen' && desktop ? (error as Error).message : mediaErrorMessage(error, desktop) };
      }
    } finally {
      busy.delete(kind);
      refresh();
    }
  }

  async function devices(): Promise<CallDeviceLists> {
    const s = sdk ??= await loadSdk();
    const list = (kind: DeviceKind) => s.Room.getLocalDevices(kind).catch(() => [] as MediaDeviceInfo[]);
    const [audioinput, videoinput, audiooutput] = await Promise.all([list('audioinput'), list('videoinput'), list('audiooutput')]);
    return { audioinput, videoinput, audiooutput };
  }

  async function switchDevice(kind: DeviceKind, deviceId: string): Promise<void> {
    const r = room;
    if (r) {
      let switched: boolean;
      try {
        switched = await r.switchActiveDevice(kind, deviceId);
      } catch {
        if (isCurrent(r)) set({ problem: DEVICE_FAILED });
        return;
      }
      if (!isCurrent(r)) return;
      if (!switched) return set({ problem: DEVICE_REFUSED });
    }
    storeDevice(store, user(), kind, deviceId);
    set({ problem: null });
  }

  /** Reopens capture tracks that the webview muted or ended, and resumes call sound. */
  async function recover(forced: boolean): Promise<void> {
    const r = room;
    if (!r || flags.companion || r.state !== 'connected' || recovering) return;
    recovering = true;
    try {
      for (const source of [MIC, CAM]) {
        const pub = publicationOf(r.localParticipant, source);
        const track = pub?.track;
        if (pub && !pub.isMuted && restartable(track) && isTroubled(track.mediaStreamTrack) && (forced || !spell.handled)) {
          spell.handled = true;
          await track.restartTrack();
          if (!isCurrent(r)) return;
        }
      }
      await r.startAudio();
      if (!isCurrent(r)) return;
      for (const element of container?.querySelectorAll('audio') ?? []) void element.play()?.catch(() => undefined);
      flags = { ...flags, needsAudio: !r.canPlaybackAudio };
    } catch {
      if (isCurrent(r)) flags = { ...flags, needsAudio: true, problem: MEDIA_INTERRUPTED };
    } finally {
      recovering = false;
      if (isCurrent(r)) refresh();
    }
  }

  function tick(): void {
    const r = room;
    if (!r || !visible() || flags.companion) return;
    const lp = r.localParticipant;
    const mic = publicationOf(lp, MIC);
    const needsMicrophone = !!mic?.isMuted && mic.track?.mediaStreamTrack?.readyState === 'ended';
    if (needsMicrophone !== flags.needsMicrophone) set({ needsMicrophone });
    let troubled: string | null = null;
    for (const pub of [mic, publicationOf(lp, CAM)]) {
      if (troubled === null && pub && !pub.isMuted && isTroubled(pub.track?.mediaStreamTrack)) troubled = `${pub.source}:${pub.trackSid}`;
    }
    if (spell.observe(now(), troubled)) void recover(false);
  }

  async function restoreMicrophone(): Promise<void> {
    const r = room;
    const mic = r && publicationOf(r.localParticipant, MIC);
    if (!r || !mic?.isMuted || mic.track?.mediaStreamTrack?.readyState !== 'ended') return;
    try {
      await r.localParticipant.setMicrophoneEnabled(true);
      if (isCurrent(r)) set({ needsMicrophone: false });
    } catch (error) {
      if (isCurrent(r)) set({ problem: mediaErrorMessage(error, desktop) });
    }
  }

  async function activate(cam: boolean, speak: boolean): Promise<void> {
    const r = room;
    if (!r) return;
    set({ companion: false });
    for (const p of r.remoteParticipants.values()) {
      for (const pub of p.audioTrackPublications.values()) if (pub.track) attachAudio(pub.track);
    }
    await r.startAudio().catch(() => undefined);
    if (!isCurrent(r)) return;
    if (speak) await setUpMedia(r, true, storedCamera(store, user()) ?? cam);
    if (isCurrent(r)) set({ needsAudio: !r.canPlaybackAudio });
  }

  async function readyForTransfer(mic: boolean): Promise<boolean> {
    const r = room;
    if (!r || r.state !== 'connected' || flags.companion) return false;
    const lp = r.localParticipant;
    if (!mic) return !lp.isMicrophoneEnabled;
    const pub = publicationOf(lp, MIC);
    return lp.isMicrophoneEnabled && !!pub && !pub.isMuted && pub.track?.mediaStreamTrack?.readyState === 'live';
  }

  async function reacquireTransferredMicrophone(): Promise<void> {
    const r = room;
    const track = (r && publicationOf(r.localParticipant, MIC)?.track) ?? undefined;
    if (!r || !restartable(track)) return;
    try {
      await track.restartTrack();
    } catch (error) {
      if (isCurrent(r)) set({ problem: TRANSFER_FAILED + mediaErrorMessage(error, desktop) });
    }
  }

  return {
    state: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    join,
    leave,
    flip,
    devices,
    switchDevice,
    async blur() {
      set({ problem: BLUR_NOT_BUILT });
    },
    async setQuiet() {
      set({ problem: NOISE_FILTER_NOT_BUILT });
    },
    async send(message: CallMessage) {
      await room?.localParticipant.publishData(encodeCallMessage(message), { reliable: true }).catch(() => undefined);
    },
    listen(handler) {
      handlers.add(handler);
      return () => void handlers.delete(handler);
    },
    micTrack: () => (room && publicationOf(room.localParticipant, MIC)?.track?.mediaStreamTrack) || null,
    restoreMicrophone,
    startAudio: () => recover(true),
    activate,
    readyForTransfer,
    reacquireTransferredMicrophone,
    // Not final: React's strict mode unmounts and mounts an owner once more, and the engine it
    // keeps must still be able to join afterwards.
    dispose() {
      generation++;
      closeRoom();
    },
  };
}
