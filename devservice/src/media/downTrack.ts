/**
 * One published track on its way to one subscriber. For video it picks the simulcast layer the
 * subscriber's wish calls for, and moves to another layer only on that layer's key frame, with the
 * sender keeping sequence numbers and timestamps continuous across the switch. Until it is bound
 * to a sender (a single-connection client first needs a free m-section), packets are dropped.
 */
import type { RtpPacket, RTCRtpSender } from 'werift';
import { chooseLayer, DEFAULT_WISH, type Layer, type LayerWish } from './layers.js';
import { startsVp8KeyFrame } from './vp8.js';

/** About one frame at 30 fps on the 90 kHz video clock: the gap a layer switch leaves. */
const SWITCH_TIMESTAMP_STEP = 3000;

export interface DownTrackSource {
  readonly kind: 'audio' | 'video';
  readonly sid: string;
  layers(): Layer[];
  activeRids(): ReadonlySet<string>;
  requestKeyFrame(rid: string): void;
}

export class DownTrack {
  wish: LayerWish = DEFAULT_WISH;
  /** The layer now forwarded, and the one wanted; equal once a switch is done. */
  current: string | null = null;
  target: string | null = null;
  private sender: RTCRtpSender | undefined;
  private forwardedAny = false;

  constructor(
    readonly source: DownTrackSource,
    readonly subscriberSid: string,
  ) {}

  get bound(): boolean {
    return this.sender !== undefined;
  }

  bind(sender: RTCRtpSender): void {
    this.sender = sender;
    // A sender that carried another track before continues its own numbering.
    if (this.forwardedAny) sender.replaceRTP({} as RtpPacket['header'], true, SWITCH_TIMESTAMP_STEP);
    this.current = null;
    this.retarget();
    this.askForKeyFrame();
  }

  unbind(): void {
    this.sender = undefined;
    this.current = null;
  }

  setWish(wish: LayerWish): void {
    this.wish = wish;
    this.retarget();
  }

  /** Re-evaluates the wanted layer (wish or arriving layers changed). */
  retarget(): void {
    if (this.source.kind === 'audio') return;
    const next = chooseLayer(this.source.layers(), this.source.activeRids(), this.wish);
    if (next === this.target) return;
    this.target = next;
    if (next === null) this.current = null;
    else if (next !== this.current) this.source.requestKeyFrame(next);
  }

  /** The subscriber lost a picture: ask the publisher for a key frame of what it gets. */
  askForKeyFrame(): void {
    const rid = this.current ?? this.target;
    if (this.source.kind === 'video' && rid !== null) this.source.requestKeyFrame(rid);
  }

  forward(rid: string, packet: RtpPacket): void {
    const sender = this.sender;
    if (!sender) return;
    if (this.source.kind === 'video') {
      if (rid !== this.current) {
        if (rid !== this.target || !startsVp8KeyFrame(packet.payload)) return;
        if (this.forwardedAny) sender.replaceRTP(packet.header, true, SWITCH_TIMESTAMP_STEP);
        this.current = rid;
      }
    }
    const out = packet.clone();
    // The publisher's extension ids mean nothing on the subscriber's connection.
    out.header.extensions = [];
    this.forwardedAny = true;
    sender.sendRtp(out).catch(() => undefined);
  }
}
