/**
 * A participant's WebRTC connections as the room sees them. On `/rtc` (v0) the client offers on
 * its publisher connection and the room offers on a second, subscriber connection. On `/rtc/v1`
 * there is one connection and the client always offers: the room puts forwarded tracks on the
 * client's spare receive-only m-sections and, when it runs out, asks for more
 * (MediaSectionsRequirement), which also makes the client offer again after a track is removed.
 */
import type { MediaStreamTrack, RTCDataChannel, RTCPeerConnection, RTCRtpReceiver, RTCRtpTransceiver } from 'werift';
import { SessionDescription, SignalTarget } from '@livekit/protocol';
import type { DownTrack } from './downTrack.js';
import { newPeerConnection } from './peerConfig.js';
import type { SignalPath } from './signalRequest.js';

export interface TransportHooks {
  iceCandidate(target: SignalTarget, candidateInit: string): void;
  incomingTrack(mid: string, rid: string, track: MediaStreamTrack, receiver: RTCRtpReceiver): void;
  data(label: string, bytes: Uint8Array): void;
  /** v0: the room's offer on the subscriber connection. */
  subscriberOffer(offer: SessionDescription): void;
  /** v1: ask the client for more receive-only m-sections (zeros: just offer again). */
  needSections(numAudios: number, numVideos: number): void;
  connectionState(state: string): void;
  problem(text: string): void;
}

/** Wait before re-asking for a key frame once a v1 binding's answer had time to land. */
const BOUND_KEY_FRAME_DELAY_MS = 600;

export class PeerTransport {
  readonly publisher: RTCPeerConnection = newPeerConnection();
  private subscriber: RTCPeerConnection | undefined;
  private readonly channels = new Map<string, RTCDataChannel>();
  private readonly streamIds = new Map<DownTrack, string>();
  // v1: forwarded tracks waiting for an m-section, and those bound to one.
  private readonly pending = new Set<DownTrack>();
  private readonly bindings = new Map<RTCRtpTransceiver, DownTrack>();
  private readonly hooked = new WeakSet<RTCRtpTransceiver>();
  private readonly watched = new WeakSet<RTCRtpTransceiver>();
  private answered = false;
  private sectionsTimer: NodeJS.Timeout | undefined;
  // v0: the subscriber connection's transceivers and its one offer at a time.
  private readonly sending = new Map<DownTrack, RTCRtpTransceiver>();
  private offering = false;
  private offerAgain = false;
  private restartIce = false;
  private offerId = 0;
  private closed = false;

  constructor(
    readonly path: SignalPath,
    private readonly hooks: TransportHooks,
  ) {
    this.watch(this.publisher, SignalTarget.PUBLISHER);
    this.publisher.onDataChannel.subscribe((channel) => {
      this.channels.set(channel.label, channel);
      channel.onMessage.subscribe((message) => {
        try {
          hooks.data(channel.label, typeof message === 'string' ? Buffer.from(message) : message);
        } catch (error) {
          hooks.problem(`data packet dropped: ${error instanceof Error ? error.message : String(error)}`);
        }
      });
    });
    this.publisher.ontrack = ({ transceiver }) => this.watchIncoming(transceiver);
    this.publisher.connectionStateChange.subscribe((state) => hooks.connectionState(state));
  }

  private watch(pc: RTCPeerConnection, target: SignalTarget): void {
    pc.onIceCandidate.subscribe((candidate) => {
      if (candidate) this.hooks.iceCandidate(target, JSON.stringify(candidate.toJSON()));
    });
  }

  /** Answers the client's offer (v1: binding waiting tracks to its spare m-sections first). */
  async answer(offer: SessionDescription): Promise<SessionDescription> {
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
    const bound = this.path === 'v1' ? this.bindPending() : [];
    await this.publisher.setLocalDescription(await this.publisher.createAnswer());
    this.answered = true;
    const midToTrackId: Record<string, string> = {};
    for (const [transceiver, down] of this.bindings) if (transceiver.mid) midToTrackId[transceiver.mid] = down.source.sid;
    for (const down of bound) setTimeout(() => down.askForKeyFrame(), BOUND_KEY_FRAME_DELAY_MS).unref();
    if (this.pending.size) this.askForSections();
    return new SessionDescription({ type: 'answer', sdp: this.publisher.localDescription?.sdp ?? '', id: offer.id, midToTrackId });
  }

  /** v0: the client's answer to the room's subscriber offer. */
  async acceptAnswer(answer: SessionDescription): Promise<void> {
    if (!this.subscriber) return;
    await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
    this.offering = false;
    if (this.offerAgain) {
      this.offerAgain = false;
      this.renegotiate();
    }
  }

  async addCandidate(target: SignalTarget, candidateInit: string): Promise<void> {
    const candidate = JSON.parse(candidateInit) as { candidate?: string };
    if (!candidate.candidate) return;
    const pc = target === SignalTarget.SUBSCRIBER && this.path === 'v0' ? this.subscriber : this.publisher;
    await pc?.addIceCandidate(candidate as Parameters<RTCPeerConnection['addIceCandidate']>[0]);
  }

  /** Starts sending a forwarded track to this client. */
  attach(down: DownTrack, streamId: string): void {
    this.streamIds.set(down, streamId);
    if (this.path === 'v1') {
      this.pending.add(down);
      if (this.answered) this.askForSections();
      return;
    }
    const subscriber = this.ensureSubscriber();
    const transceiver = subscriber.addTransceiver(down.source.kind, { direction: 'sendonly' });
    transceiver.sender.streamId = streamId;
    transceiver.sender.onPictureLossIndication.subscribe(() => down.askForKeyFrame());
    this.sending.set(down, transceiver);
    down.bind(transceiver.sender);
    this.renegotiate();
  }

  detach(down: DownTrack): void {
    down.unbind();
    this.streamIds.delete(down);
    if (this.pending.delete(down)) return;
    for (const [transceiver, bound] of this.bindings) {
      if (bound !== down) continue;
      transceiver.setDirection('inactive');
      this.bindings.delete(transceiver);
      this.askForSections();
    }
    const transceiver = this.sending.get(down);
    if (transceiver && this.subscriber) {
      this.sending.delete(down);
      this.subscriber.removeTrack(transceiver.sender);
      this.renegotiate();
    }
  }

  /** After a resume: v0 renews the subscriber connection's ICE (the client renews its own). */
  restartSubscriberIce(): void {
    if (this.path !== 'v0' || !this.subscriber) return;
    this.restartIce = true;
    this.renegotiate();
  }

  sendData(label: string, bytes: Uint8Array): boolean {
    const channel = this.channels.get(label) ?? this.channels.get('_reliable');
    if (!channel || channel.readyState !== 'open') return false;
    try {
      channel.send(Buffer.from(bytes));
      return true;
    } catch (error) {
      // A channel closing under us: this receiver misses the packet, the others still get it.
      this.hooks.problem(`data not sent: ${error instanceof Error ? error.message : String(error)}`);
      return false;
    }
  }

  close(): void {
    this.closed = true;
    clearTimeout(this.sectionsTimer);
    this.publisher.close().catch(() => undefined);
    this.subscriber?.close().catch(() => undefined);
  }

  /**
   * Reports every track arriving on a client's m-section: the connection announces the section
   * once, and each further simulcast layer (rid) arrives later as a track of its transceiver.
   */
  private watchIncoming(transceiver: RTCRtpTransceiver): void {
    if (this.watched.has(transceiver)) return;
    this.watched.add(transceiver);
    const report = (track: MediaStreamTrack) => {
      if (transceiver.mid) this.hooks.incomingTrack(transceiver.mid, track.rid ?? '', track, transceiver.receiver);
    };
    const known = transceiver.receiver.tracks.length ? transceiver.receiver.tracks : [transceiver.receiver.track];
    for (const track of known) report(track);
    transceiver.onTrack.subscribe((track) => report(track));
  }

  private bindPending(): DownTrack[] {
    const bound: DownTrack[] = [];
    for (const down of this.pending) {
      const spare = this.publisher.getTransceivers().find((t) =>
        t.kind === down.source.kind && t.offerDirection === 'sendonly' && !this.bindings.has(t) && t.direction !== 'sendonly');
      if (!spare) continue;
      this.hookPictureLoss(spare);
      spare.setDirection('sendonly');
      spare.sender.streamId = this.streamIds.get(down);
      this.bindings.set(spare, down);
      this.pending.delete(down);
      down.bind(spare.sender);
      bound.push(down);
    }
    return bound;
  }

  private hookPictureLoss(transceiver: RTCRtpTransceiver): void {
    if (this.hooked.has(transceiver)) return;
    this.hooked.add(transceiver);
    transceiver.sender.onPictureLossIndication.subscribe(() => this.bindings.get(transceiver)?.askForKeyFrame());
  }

  /** Batches requests made in one burst (a participant with several tracks) into one. */
  private askForSections(): void {
    clearTimeout(this.sectionsTimer);
    this.sectionsTimer = setTimeout(() => {
      if (this.closed) return;
      const spare = (kind: string) => this.publisher.getTransceivers()
        .filter((t) => t.kind === kind && t.offerDirection === 'sendonly' && !this.bindings.has(t) && t.direction !== 'sendonly').length;
      const wanted = (kind: string) => [...this.pending].filter((d) => d.source.kind === kind).length;
      this.hooks.needSections(Math.max(0, wanted('audio') - spare('audio')), Math.max(0, wanted('video') - spare('video')));
    }, 20);
  }

  private ensureSubscriber(): RTCPeerConnection {
    if (this.subscriber) return this.subscriber;
    const subscriber = newPeerConnection();
    this.subscriber = subscriber;
    this.watch(subscriber, SignalTarget.SUBSCRIBER);
    return subscriber;
  }

  private renegotiate(): void {
    this.offerSubscriber().catch((error: unknown) => {
      this.offering = false;
      if (!this.closed) this.hooks.problem(`subscriber offer failed: ${error instanceof Error ? error.message : String(error)}`);
    });
  }

  private async offerSubscriber(): Promise<void> {
    const subscriber = this.subscriber;
    if (this.closed || !subscriber) return;
    if (this.offering) {
      this.offerAgain = true;
      return;
    }
    this.offering = true;
    const iceRestart = this.restartIce;
    this.restartIce = false;
    await subscriber.setLocalDescription(await subscriber.createOffer({ iceRestart }));
    const midToTrackId: Record<string, string> = {};
    for (const [down, transceiver] of this.sending) if (transceiver.mid) midToTrackId[transceiver.mid] = down.source.sid;
    this.hooks.subscriberOffer(new SessionDescription({ type: 'offer', sdp: subscriber.localDescription?.sdp ?? '', id: ++this.offerId, midToTrackId }));
  }
}
