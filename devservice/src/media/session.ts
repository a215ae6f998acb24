/**
 * A participant's signal requests, in the order its socket delivers them: negotiation, tracks,
 * mute, subscriptions and layer wishes, its own name/metadata/attributes, data from its data
 * channels, pings and leave. Requests its grants do not allow are refused, never half-applied.
 */
import {
  DataPacket, DataPacket_Kind, DisconnectReason, Pong, protoInt64, RequestResponse, RequestResponse_Reason, SessionDescription,
  SignalRequest, TrackInfo, TrackPublishedResponse, TrackType, VideoQuality, type AddTrackRequest,
} from '@livekit/protocol';
import type { MediaStreamTrack, RTCRtpReceiver } from 'werift';
import { mayPublish } from './grants.js';
import { newSid } from './ids.js';
import { parseOfferSections } from './offerSections.js';
import type { Participant } from './participant.js';
import { PublishedTrack } from './publishedTrack.js';
import type { Room } from './room.js';

export class Session {
  /** Requests run one after another: a candidate must not overtake the offer it belongs to. */
  private queue: Promise<void> = Promise.resolve();

  constructor(
    private readonly room: Room,
    private readonly p: Participant,
    private readonly log: (line: string) => void,
  ) {}

  /** One binary frame from the socket; unreadable frames are dropped with a log line. */
  receive(frame: Uint8Array): Promise<void> {
    let request: SignalRequest;
    try {
      request = SignalRequest.fromBinary(frame);
    } catch {
      this.log(`${this.p.identity}: unreadable signal frame dropped`);
      return this.queue;
    }
    return this.enqueue(request.message.case ?? 'request', () => this.handle(request.message));
  }

  /** Runs a step after every earlier one; a failing step is logged and does not stop the queue. */
  enqueue(what: string, step: () => Promise<void> | void): Promise<void> {
    this.queue = this.queue.then(step).catch((error: unknown) => {
      this.log(`${this.p.identity}: ${what} failed: ${error instanceof Error ? error.message : String(error)}`);
    });
    return this.queue;
  }

  private async handle(m: SignalRequest['message']): Promise<void> {
    const { p, room } = this;
    switch (m.case) {
      case 'offer':
        return this.answer(m.value);
      case 'answer':
        return p.transport.acceptAnswer(m.value);
      case 'trickle':
        return p.transport.addCandidate(m.value.target, m.value.candidateInit);
      case 'addTrack':
        return this.addTrack(m.value);
      case 'mute':
        return this.mute(m.value.sid, m.value.muted);
      case 'subscription':
        if (!p.permission.canSubscribe) return;
        for (const sid of [...m.value.trackSids, ...m.value.participantTracks.flatMap((t) => t.trackSids)]) {
          const track = this.findTrack(sid);
          if (m.value.subscribe && track) room.subscribe(p, track);
          else if (!m.value.subscribe) room.unsubscribe(p, sid);
        }
        return;
      case 'trackSetting':
        for (const sid of m.value.trackSids) {
          p.downs.get(sid)?.setWish({ disabled: m.value.disabled, quality: m.value.quality ?? VideoQuality.HIGH, width: m.value.width, height: m.value.height });
        }
        return;
      case 'updateMetadata':
        return this.updateOwnInfo(m.value.requestId, m.value.name, m.value.metadata, m.value.attributes);
      case 'ping':
        p.send({ case: 'pong', value: protoInt64.parse(Date.now()) });
        return;
      case 'pingReq':
        p.send({ case: 'pongResp', value: new Pong({ lastPingTimestamp: m.value.timestamp, timestamp: protoInt64.parse(Date.now()) }) });
        return;
      case 'leave':
        room.remove(p, 'the client left');
        return;
      default:
        // Sync state, simulation, data tracks and the rest are not needed by the web client's calls.
        return;
    }
  }

  private findTrack(sid: string): PublishedTrack | undefined {
    for (const other of this.room.participants.values()) {
      const track = other.tracks.get(sid);
      if (track) return track;
    }
    return undefined;
  }

  async answer(offer: SessionDescription): Promise<void> {
    const { p } = this;
    const sections = parseOfferSections(offer.sdp);
    for (const section of sections) {
      const track = p.tracksByCid.get(section.cid);
      if (track && section.kind === track.kind) {
        if (section.rids.length) track.rids = section.rids;
        if (section.audioLevelExtId !== undefined) track.audioLevelExtId = section.audioLevelExtId;
        track.info.mid = section.mid;
        p.midOfTrack.set(track.sid, section.mid);
      }
    }
    // A track whose m-section no longer sends (or now carries another track) was unpublished.
    for (const [trackSid, mid] of [...p.midOfTrack]) {
      const track = p.tracks.get(trackSid);
      const section = sections.find((s) => s.mid === mid);
      if (track && section && (!section.sending || (section.cid && p.tracksByCid.get(section.cid) !== track))) this.room.unpublish(p, track, true);
    }
    // A stuck answer stalls every later request of this participant: make it visible.
    const slow = setTimeout(() => this.log(`${p.identity}: offer ${offer.id} still unanswered after 5 s`), 5000);
    const answer = await p.transport.answer(offer).finally(() => clearTimeout(slow));
    p.send({ case: 'answer', value: answer });
  }

  private addTrack(r: AddTrackRequest): void {
    const { p } = this;
    if (!mayPublish(p.permission, r.source)) {
      this.log(`${p.identity}: may not publish ${TrackType[r.type]} (source ${r.source}); refused`);
      p.send({ case: 'requestResponse', value: new RequestResponse({ reason: RequestResponse_Reason.NOT_ALLOWED, message: 'the token does not allow publishing this track', request: { case: 'addTrack', value: r } }) });
      return;
    }
    if (p.tracksByCid.has(r.cid)) return;
    const layers = r.layers.length ? r.layers : (r.simulcastCodecs[0]?.layers ?? []);
    const info = new TrackInfo({
      sid: newSid('TR'), type: r.type, name: r.name, source: r.source, muted: r.muted, width: r.width, height: r.height,
      simulcast: layers.length > 1, layers, mimeType: r.type === TrackType.VIDEO ? 'video/VP8' : 'audio/opus',
      disableDtx: r.disableDtx, stereo: r.stereo, stream: r.stream, disableRed: true, audioFeatures: r.audioFeatures,
    });
    const track = new PublishedTrack(info, p.sid, (level) => this.room.hearAudio(p.sid, level));
    p.tracksByCid.set(r.cid, track);
    p.tracks.set(info.sid, track);
    p.send({ case: 'trackPublished', value: new TrackPublishedResponse({ cid: r.cid, track: info }) });
    this.room.changed(p);
  }

  /** Media arrived on one of the client's m-sections. */
  incomingTrack(mid: string, rid: string, media: MediaStreamTrack, receiver: RTCRtpReceiver): void {
    const { p } = this;
    const track = [...p.tracks.values()].find((t) => p.midOfTrack.get(t.sid) === mid);
    if (!track) {
      this.log(`${p.identity}: media on m-section ${mid} belongs to no published track; ignored`);
      return;
    }
    const wasReceiving = track.receiving;
    track.attachLayer(rid, media, receiver);
    if (!wasReceiving) this.room.trackLive(track);
  }

  mute(trackSid: string, muted: boolean): void {
    const track = this.p.tracks.get(trackSid);
    if (!track || track.info.muted === muted) return;
    track.info.muted = muted;
    this.room.changed(this.p);
  }

  private updateOwnInfo(requestId: number, name: string, metadata: string, attributes: Record<string, string>): void {
    const { p } = this;
    if (!p.permission.canUpdateMetadata) {
      p.send({ case: 'requestResponse', value: new RequestResponse({ requestId, reason: RequestResponse_Reason.NOT_ALLOWED, message: 'the token does not allow updating your own metadata' }) });
      return;
    }
    if (name) p.name = name;
    if (metadata) p.metadata = metadata;
    applyAttributes(p.attributes, attributes);
    p.send({ case: 'requestResponse', value: new RequestResponse({ requestId, reason: RequestResponse_Reason.OK }) });
    this.room.changed(p);
  }

  /** A data packet from one of the participant's data channels. */
  data(label: string, bytes: Uint8Array): void {
    const { p } = this;
    let packet: DataPacket;
    try {
      packet = DataPacket.fromBinary(bytes);
    } catch {
      return;
    }
    if (!p.permission.canPublishData) {
      p.droppedData++;
      return;
    }
    if (label === '_reliable') {
      // A resumed client resends what it is not sure arrived; relay each sequence once.
      if (packet.sequence > 0 && packet.sequence <= p.lastReliableSeq) return;
      if (packet.sequence > 0) p.lastReliableSeq = packet.sequence;
      packet.kind = DataPacket_Kind.RELIABLE;
    } else if (label === '_lossy') {
      packet.kind = DataPacket_Kind.LOSSY;
    }
    this.room.relay(packet, p);
  }

  duplicateIdentity(): void {
    this.room.remove(this.p, 'the same identity joined again', DisconnectReason.DUPLICATE_IDENTITY);
  }
}

/** LiveKit attribute updates: a key with an empty value is removed. */
export function applyAttributes(target: Record<string, string>, changes: Record<string, string>): void {
  for (const [key, value] of Object.entries(changes)) {
    if (value === '') delete target[key];
    else target[key] = value;
  }
}
