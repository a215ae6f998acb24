/**
 * A live room: its participants, what each publishes and who receives it, data between them, and
 * the room-wide signals (participant updates, active speakers, room updates, dynacast). Every
 * change a client must see goes out as the LiveKit signal message that carries it.
 */
import {
  ConnectionQualityInfo, ConnectionQualityUpdate, DataPacket, DataPacket_Kind, DisconnectReason, LeaveRequest, LeaveRequest_Action, ParticipantInfo_State, ParticipantUpdate,
  protoInt64, Room as RoomInfo, RoomUpdate, SpeakerInfo, SpeakersChanged, SubscribedCodec, SubscribedQuality, SubscribedQualityUpdate,
  TrackUnpublishedResponse, VideoQuality, type ParticipantInfo,
} from '@livekit/protocol';
import { ActiveSpeakers } from './activeSpeakers.js';
import { judgeQuality } from './connectionQuality.js';
import { dataRecipients, stampSender } from './dataRouting.js';
import { DownTrack } from './downTrack.js';
import type { Participant } from './participant.js';
import type { PublishedTrack } from './publishedTrack.js';

export interface RoomRecord {
  name: string;
  sid: string;
  createdAt: number;
  metadata: string;
  emptyTimeout: number;
  maxParticipants: number;
}

const TICK_MS = 250;
const QUALITY_EVERY_TICKS = 8;
const ALL_QUALITIES = [VideoQuality.LOW, VideoQuality.MEDIUM, VideoQuality.HIGH];
const DYNACAST_REPEAT_MS = 3000;

export class Room {
  readonly participants = new Map<string, Participant>();
  recording = false;
  private readonly speakers = new ActiveSpeakers();
  private readonly dynacast = new Map<string, { key: string; at: number }>();
  private readonly ticker: NodeJS.Timeout;
  private ticks = 0;
  private lastQuality = '';
  private quality: ConnectionQualityInfo[] = [];

  constructor(
    readonly record: RoomRecord,
    private readonly log: (line: string) => void,
  ) {
    this.ticker = setInterval(() => this.tick(), TICK_MS);
    this.ticker.unref();
  }

  get name(): string {
    return this.record.name;
  }

  info(): RoomInfo {
    return describeRoom(this.record, this);
  }

  bySid(sid: string): Participant | undefined {
    return [...this.participants.values()].find((p) => p.sid === sid);
  }

  /** Participants others can see (hidden ones, such as recorders, are left out). */
  visible(except?: Participant): Participant[] {
    return [...this.participants.values()].filter((p) => p !== except && !p.permission.hidden && !p.left);
  }

  /** Adds a participant whose join response was sent, and subscribes it to what is published. */
  admit(p: Participant): void {
    this.participants.set(p.identity, p);
    if (!p.permission.hidden) this.broadcast([p.info()], p);
    if (p.autoSubscribe) for (const other of this.participants.values()) for (const track of other.tracks.values()) this.subscribe(p, track);
    this.sendQuality(p);
  }

  /** Sends participant changes to everyone in the room (but `except`). */
  broadcast(infos: ParticipantInfo[], except?: Participant): void {
    if (infos.length === 0) return;
    for (const p of this.participants.values()) if (p !== except) p.send({ case: 'update', value: new ParticipantUpdate({ participants: infos }) });
  }

  changed(p: Participant): void {
    if (p.permission.hidden) p.send({ case: 'update', value: new ParticipantUpdate({ participants: [p.info()] }) });
    else this.broadcast([p.info()]);
  }

  roomChanged(): void {
    const room = this.info();
    for (const p of this.participants.values()) p.send({ case: 'roomUpdate', value: new RoomUpdate({ room }) });
  }

  /** A published track's media arrived: forward it to everyone who takes it. */
  trackLive(track: PublishedTrack): void {
    for (const p of this.participants.values()) if (p.autoSubscribe) this.subscribe(p, track);
  }

  subscribe(subscriber: Participant, track: PublishedTrack): void {
    if (subscriber.sid === track.ownerSid || !subscriber.permission.canSubscribe || !track.receiving) return;
    if (subscriber.downs.has(track.sid) || subscriber.left) return;
    const down = new DownTrack(track, subscriber.sid);
    track.downs.set(subscriber.sid, down);
    subscriber.downs.set(track.sid, down);
    subscriber.transport.attach(down, `${track.ownerSid}|${track.sid}`);
  }

  unsubscribe(subscriber: Participant, trackSid: string): void {
    const down = subscriber.downs.get(trackSid);
    if (!down) return;
    subscriber.downs.delete(trackSid);
    const track = down.source as PublishedTrack;
    track.downs.delete(subscriber.sid);
    subscriber.transport.detach(down);
  }

  /** Removes a published track: its subscribers stop receiving it and everyone is told. */
  unpublish(owner: Participant, track: PublishedTrack, tellOwner: boolean): void {
    if (!owner.tracks.delete(track.sid)) return;
    owner.midOfTrack.delete(track.sid);
    for (const [cid, t] of owner.tracksByCid) if (t === track) owner.tracksByCid.delete(cid);
    for (const p of this.participants.values()) this.unsubscribe(p, track.sid);
    if (track.kind === 'audio') this.announceSpeakers(this.speakers.forget(owner.sid));
    if (tellOwner) owner.send({ case: 'trackUnpublished', value: new TrackUnpublishedResponse({ trackSid: track.sid }) });
    this.changed(owner);
    this.log(`${owner.identity} unpublished ${track.sid}`);
  }

  /** Takes a participant out for good; `reason` goes to it when it is still connected. */
  remove(p: Participant, why: string, reason?: DisconnectReason): void {
    if (p.left) return;
    if (reason !== undefined) p.send({ case: 'leave', value: new LeaveRequest({ reason, action: LeaveRequest_Action.DISCONNECT }) });
    this.takeOut(p, why, true);
  }

  /**
   * Everyone out: for good (the room was deleted), or to come back (the media room stops). Each
   * gets its own leave and nobody hears of the others going, so a client that comes back after a
   * restart finds the others still there.
   */
  close(reason: DisconnectReason, action = LeaveRequest_Action.DISCONNECT): void {
    clearInterval(this.ticker);
    const everyone = [...this.participants.values()];
    const leave = new LeaveRequest({ reason, action, canReconnect: action !== LeaveRequest_Action.DISCONNECT });
    for (const p of everyone) p.send({ case: 'leave', value: leave });
    for (const p of everyone) this.takeOut(p, 'the room closed', false);
  }

  private takeOut(p: Participant, why: string, announce: boolean): void {
    if (p.left) return;
    p.left = true;
    clearTimeout(p.departureTimer);
    if (this.participants.get(p.identity) === p) this.participants.delete(p.identity);
    for (const track of p.tracks.values()) {
      for (const other of this.participants.values()) this.unsubscribe(other, track.sid);
    }
    for (const trackSid of [...p.downs.keys()]) this.unsubscribe(p, trackSid);
    this.announceSpeakers(this.speakers.forget(p.sid));
    if (announce && !p.permission.hidden) this.broadcast([p.info(ParticipantInfo_State.DISCONNECTED)]);
    p.transport.close();
    p.link.close();
    this.log(`${p.identity} left ${this.name}: ${why}`);
  }

  /** Relays a data packet; `sender` null is the room itself (server-sent data). */
  relay(packet: DataPacket, sender: Participant | null): number {
    stampSender(packet, sender);
    const recipients = dataRecipients(packet, sender, this.present());
    const lossy = packet.kind === DataPacket_Kind.LOSSY;
    const bytes = packet.toBinary();
    let delivered = 0;
    for (const p of recipients) if (p.transport.sendData(lossy ? '_lossy' : '_reliable', bytes)) delivered++;
    return delivered;
  }

  hearAudio(ownerSid: string, level: number): void {
    this.speakers.hear(ownerSid, level, Date.now());
  }

  private present(): Participant[] {
    return [...this.participants.values()].filter((p) => !p.left);
  }

  private tick(): void {
    if (++this.ticks % QUALITY_EVERY_TICKS === 0) this.updateQuality();
    this.announceSpeakers(this.speakers.update(Date.now()));
    for (const p of this.participants.values()) {
      for (const down of p.downs.values()) down.retarget();
      for (const track of p.tracks.values()) if (track.kind === 'video') this.updateDynacast(p, track);
    }
  }

  /** Everyone's connection quality, sent to everyone when any of it changed. */
  private updateQuality(): void {
    const infos = this.visible().map((p) => {
      let expected = 0;
      let received = 0;
      for (const track of p.tracks.values()) {
        const reading = track.takeLoss();
        expected += reading.expected;
        received += reading.received;
      }
      const connected = p.departureTimer === undefined && p.transport.publisher.connectionState === 'connected';
      const mediaStopped = [...p.tracks.values()].some((t) => t.stopped());
      return new ConnectionQualityInfo({ participantSid: p.sid, ...judgeQuality({ connected, mediaStopped, expected, received }) });
    });
    const key = infos.map((i) => `${i.participantSid}:${i.quality}`).join(',');
    this.quality = infos;
    if (key === this.lastQuality) return;
    this.lastQuality = key;
    for (const p of this.participants.values()) this.sendQuality(p);
  }

  /** The latest connection qualities, to one participant (also when it joins). */
  sendQuality(p: Participant): void {
    if (this.quality.length) p.send({ case: 'connectionQuality', value: new ConnectionQualityUpdate({ updates: this.quality }) });
  }

  private announceSpeakers(changes: { sid: string; level: number; active: boolean }[]): void {
    if (changes.length === 0) return;
    const speakers = changes.map((c) => new SpeakerInfo(c));
    for (const p of this.participants.values()) p.send({ case: 'speakersChanged', value: new SpeakersChanged({ speakers }) });
  }

  /**
   * Tells a publisher which layers anyone watches, so it can pause the others. The lowest layer
   * always stays on, so a new subscriber has a picture at once; the state is repeated now and
   * then, since a client drops an update that arrives while it is still setting its track up.
   */
  private updateDynacast(owner: Participant, track: PublishedTrack): void {
    if (track.rids.length < 2) return;
    const needed = track.neededQualities();
    needed.add(VideoQuality.LOW);
    const key = [...needed].sort().join(',');
    const now = Date.now();
    const last = this.dynacast.get(track.sid);
    if (last?.key === key && now - last.at < DYNACAST_REPEAT_MS) return;
    this.dynacast.set(track.sid, { key, at: now });
    const qualities = ALL_QUALITIES.map((quality) => new SubscribedQuality({ quality, enabled: needed.has(quality) }));
    owner.send({
      case: 'subscribedQualityUpdate',
      value: new SubscribedQualityUpdate({
        trackSid: track.sid,
        subscribedQualities: qualities,
        subscribedCodecs: [new SubscribedCodec({ codec: 'vp8', qualities })],
      }),
    });
  }
}

/** The room as LiveKit describes it; without a live room, nobody is in it. */
export function describeRoom(record: RoomRecord, live?: Room): RoomInfo {
  const present = live?.visible() ?? [];
  return new RoomInfo({
    sid: record.sid,
    name: record.name,
    metadata: record.metadata,
    emptyTimeout: record.emptyTimeout,
    maxParticipants: record.maxParticipants,
    creationTime: protoInt64.parse(Math.floor(record.createdAt / 1000)),
    creationTimeMs: protoInt64.parse(record.createdAt),
    numParticipants: present.length,
    numPublishers: present.filter((p) => p.tracks.size > 0).length,
    activeRecording: live?.recording ?? false,
  });
}
