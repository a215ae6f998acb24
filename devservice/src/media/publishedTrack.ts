/**
 * A track a participant publishes: its LiveKit TrackInfo, the RTP layers arriving for it (one,
 * or one per simulcast rid), and the subscribers it is forwarded to. Key-frame requests to the
 * publisher go through a throttle, since every new subscriber, layer switch and picture loss asks.
 */
import type { MediaStreamTrack, RTCRtpReceiver, RtpPacket } from 'werift';
import { TrackType, VideoQuality, type TrackInfo } from '@livekit/protocol';
import { audioLevelOf } from './activeSpeakers.js';
import { LossMeter } from './connectionQuality.js';
import type { DownTrack, DownTrackSource } from './downTrack.js';
import { chooseLayer, KeyFrameThrottle, qualityOfRid, type Layer } from './layers.js';

/** A layer that sent nothing for this long counts as stopped (the publisher paused it). */
const LAYER_IDLE_MS = 1500;

interface Incoming {
  receiver: RTCRtpReceiver;
  ssrc?: number;
  lastAt: number;
  loss: LossMeter;
}

/** Unmuted media that sent nothing for this long counts as stopped. */
const STOPPED_MS = 5000;

export class PublishedTrack implements DownTrackSource {
  readonly kind: 'audio' | 'video';
  readonly downs = new Map<string, DownTrack>();
  private readonly incoming = new Map<string, Incoming>();
  private readonly throttle = new KeyFrameThrottle();
  /** The rids the publisher's offer announced for this track (empty: no simulcast). */
  rids: string[] = [];
  audioLevelExtId: number | undefined;
  /** Whether the track's media has started arriving (subscribers are offered it only then). */
  receiving = false;

  constructor(
    readonly info: TrackInfo,
    readonly ownerSid: string,
    private readonly onAudioLevel: (level: number) => void,
  ) {
    this.kind = info.type === TrackType.VIDEO ? 'video' : 'audio';
  }

  get sid(): string {
    return this.info.sid;
  }

  layers(): Layer[] {
    if (this.kind === 'audio') return [];
    const rids = this.rids.length ? this.rids : [''];
    return rids.map((rid, index) => {
      const quality = rid === '' ? VideoQuality.HIGH : qualityOfRid(rid, index, rids.length);
      const announced = this.info.layers.find((l) => l.quality === quality);
      return { rid, quality, width: announced?.width ?? this.info.width, height: announced?.height ?? this.info.height };
    });
  }

  activeRids(now = Date.now()): ReadonlySet<string> {
    return new Set([...this.incoming].filter(([, layer]) => now - layer.lastAt < LAYER_IDLE_MS).map(([rid]) => rid));
  }

  /** Starts reading one layer's RTP. */
  attachLayer(rid: string, track: MediaStreamTrack, receiver: RTCRtpReceiver): void {
    if (this.incoming.has(rid)) return;
    const layer: Incoming = { receiver, lastAt: 0, loss: new LossMeter() };
    this.incoming.set(rid, layer);
    this.receiving = true;
    track.onReceiveRtp.subscribe((packet: RtpPacket) => this.receive(rid, layer, packet));
  }

  private receive(rid: string, layer: Incoming, packet: RtpPacket): void {
    const firstPacket = layer.ssrc === undefined;
    layer.ssrc = packet.header.ssrc;
    layer.lastAt = Date.now();
    layer.loss.packet(packet.header.sequenceNumber);
    if (firstPacket) for (const down of this.downs.values()) down.retarget();
    if (this.audioLevelExtId !== undefined) {
      const level = audioLevelOf(packet.header.extensions.find((e) => e.id === this.audioLevelExtId)?.payload);
      if (level !== undefined) this.onAudioLevel(level);
    }
    for (const down of this.downs.values()) down.forward(rid, packet);
  }

  /** Packets expected and received on every layer since the last reading. */
  takeLoss(): { expected: number; received: number } {
    let expected = 0;
    let received = 0;
    for (const layer of this.incoming.values()) {
      const reading = layer.loss.take();
      expected += reading.expected;
      received += reading.received;
    }
    return { expected, received };
  }

  /** Unmuted media that arrived once and has not arrived for a while (no layer sends). */
  stopped(now = Date.now()): boolean {
    if (this.info.muted || this.incoming.size === 0) return false;
    const last = Math.max(...[...this.incoming.values()].map((l) => l.lastAt));
    return last > 0 && now - last > STOPPED_MS;
  }

  requestKeyFrame(rid: string): void {
    const layer = this.incoming.get(rid);
    if (this.kind !== 'video' || !layer?.ssrc || !this.throttle.allow(rid, Date.now())) return;
    layer.receiver.sendRtcpPLI(layer.ssrc).catch(() => undefined);
  }

  /**
   * The qualities subscribers would take if the publisher sent every layer (dynacast): the
   * publisher may pause the others. Empty when nobody watches.
   */
  neededQualities(): Set<VideoQuality> {
    const layers = this.layers();
    const all = new Set(layers.map((l) => l.rid));
    const needed = new Set<VideoQuality>();
    for (const down of this.downs.values()) {
      const rid = chooseLayer(layers, all, down.wish);
      const layer = layers.find((l) => l.rid === rid);
      if (layer) needed.add(layer.quality);
    }
    return needed;
  }
}
