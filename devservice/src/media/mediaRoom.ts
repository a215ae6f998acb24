/**
 * The media room service: rooms that exist, the live ones, and how a signal connection becomes a
 * participant (a fresh join, or the resume of a session whose socket dropped). Room control (the
 * RoomService API) acts on it through the methods at the end.
 */
import type { WebSocket } from 'ws';
import {
  ClientConfigSetting, ClientConfiguration, Codec, DataPacket, DataPacket_Kind, DisconnectReason, JoinResponse, LeaveRequest,
  LeaveRequest_Action, MediaSectionsRequirement, MuteTrackRequest, ParticipantInfo, ReconnectResponse, ServerInfo, ServerInfo_Edition, SignalResponse, TrickleRequest, UserPacket,
  type ParticipantPermission, type Room as RoomInfo,
} from '@livekit/protocol';
import { AccessToken, TokenVerifier, type ClaimGrants } from 'livekit-server-sdk';
import { joinGrantFrom, type JoinGrant } from './grants.js';
import { newSid } from './ids.js';
import { accept, refuse, type Outcome } from './outcome.js';
import { Participant, type SignalLink } from './participant.js';
import { describeRoom, Room } from './room.js';
import { RoomRecords, type RoomOptions } from './roomRecords.js';
import { Session } from './session.js';
import type { SignalOpen } from './signalRequest.js';
import { PeerTransport } from './transport.js';

export interface MediaRoomOptions {
  apiKey: string;
  apiSecret: string;
  /** Where the room records live; null keeps them in memory. */
  recordsFile: string | null;
  /** Let any valid token create its room, as a LiveKit server with auto-creation does. */
  autoCreate: boolean;
  /** How long a participant whose signal dropped stays before it counts as gone. */
  departureTimeoutMs: number;
  log: (line: string) => void;
}

const SERVER_VERSION = '1.9.0';
const PING_INTERVAL_S = 10;
const PING_TIMEOUT_S = 20;
const REFRESH_TOKEN_TTL_S = 10 * 60;
const REFRESH_EVERY_MS = 5 * 60 * 1000;

function serverInfo(): ServerInfo {
  return new ServerInfo({ edition: ServerInfo_Edition.Standard, version: SERVER_VERSION, protocol: 16, nodeId: 'moxlin-media-room', region: 'local' });
}

function clientConfiguration(): ClientConfiguration {
  return new ClientConfiguration({ resumeConnection: ClientConfigSetting.ENABLED });
}

export class MediaRoom {
  readonly records: RoomRecords;
  readonly rooms = new Map<string, Room>();
  private readonly verifier: TokenVerifier;

  constructor(private readonly options: MediaRoomOptions) {
    this.records = new RoomRecords(options.recordsFile);
    this.verifier = new TokenVerifier(options.apiKey, options.apiSecret);
  }

  async verify(token: string): Promise<Outcome<ClaimGrants>> {
    try {
      return accept(await this.verifier.verify(token));
    } catch (error) {
      return refuse(401, `invalid token: ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  /** Everything a signal connection must pass before its socket is accepted (also `/validate`). */
  async admit(open: SignalOpen): Promise<Outcome<JoinGrant>> {
    const claims = await this.verify(open.token);
    if (!claims.ok) return claims;
    const grant = joinGrantFrom(claims.value);
    if (!grant.ok) return grant;
    if (!this.records.get(grant.value.room)) {
      if (!this.options.autoCreate) return refuse(404, 'requested room does not exist');
      this.records.ensure(grant.value.room);
    }
    return grant;
  }

  /** Takes over an accepted socket: resumes the named session when it still exists, else joins. */
  connect(ws: WebSocket, open: SignalOpen, grant: JoinGrant): void {
    const link = socketLink(ws);
    const room = this.liveRoom(grant.room);
    if (open.reconnect) {
      const p = room?.bySid(open.participantSid);
      if (room && p && !p.left && p.identity === grant.identity && p.path === open.path) return this.resume(room, p, ws, link);
      // Nothing to resume (the room restarted, or the session timed out): the client joins afresh.
      link.send({ case: 'leave', value: new LeaveRequest({ canReconnect: true, reason: DisconnectReason.STATE_MISMATCH, action: LeaveRequest_Action.RECONNECT }) });
      link.close();
      return;
    }
    if (!room) {
      link.send({ case: 'leave', value: new LeaveRequest({ reason: DisconnectReason.ROOM_DELETED, action: LeaveRequest_Action.DISCONNECT }) });
      link.close();
      return;
    }
    this.join(room, ws, link, open, grant);
  }

  private liveRoom(name: string): Room | undefined {
    const record = this.records.get(name);
    if (!record) return undefined;
    let room = this.rooms.get(name);
    if (!room) this.rooms.set(name, (room = new Room(record, this.options.log)));
    return room;
  }

  private join(room: Room, ws: WebSocket, link: SignalLink, open: SignalOpen, grant: JoinGrant): void {
    const previous = room.participants.get(grant.identity);
    if (previous) room.remove(previous, 'the same identity joined again', DisconnectReason.DUPLICATE_IDENTITY);
    let session: Session | undefined;
    const transport = new PeerTransport(open.path, {
      iceCandidate: (target, candidateInit) => p.send({ case: 'trickle', value: new TrickleRequest({ target, candidateInit }) }),
      incomingTrack: (mid, rid, track, receiver) => session?.incomingTrack(mid, rid, track, receiver),
      data: (label, bytes) => session?.data(label, bytes),
      subscriberOffer: (offer) => p.send({ case: 'offer', value: offer }),
      needSections: (numAudios, numVideos) => p.send({ case: 'mediaSectionsRequirement', value: new MediaSectionsRequirement({ numAudios, numVideos }) }),
      connectionState: (state) => {
        if (state === 'failed') this.departLater(room, p);
      },
      problem: (text) => this.options.log(`${p.identity}: ${text}`),
    });
    const p = new Participant(newSid('PA'), grant.identity, grant, open.path, link, transport);
    p.autoSubscribe = open.autoSubscribe;
    session = new Session(room, p, this.options.log);
    this.listen(room, p, session, ws, link);
    p.send({
      case: 'join',
      value: new JoinResponse({
        room: room.info(),
        participant: p.info(),
        otherParticipants: room.visible(p).map((o) => o.info()),
        serverVersion: SERVER_VERSION,
        serverInfo: serverInfo(),
        serverRegion: 'local',
        subscriberPrimary: false,
        pingInterval: PING_INTERVAL_S,
        pingTimeout: PING_TIMEOUT_S,
        clientConfiguration: clientConfiguration(),
        enabledPublishCodecs: [new Codec({ mime: 'video/VP8' }), new Codec({ mime: 'audio/opus' })],
      }),
    });
    room.admit(p);
    this.refreshToken(p, room);
    this.options.log(`${p.identity} joined ${room.name} as ${p.sid} (${open.path})`);
    const offer = open.publisherOffer;
    if (offer) void session.enqueue('first offer', () => session.answer(offer));
  }

  private resume(room: Room, p: Participant, ws: WebSocket, link: SignalLink): void {
    clearTimeout(p.departureTimer);
    p.departureTimer = undefined;
    const old = p.link;
    p.link = link;
    old.close();
    this.listen(room, p, new Session(room, p, this.options.log), ws, link);
    p.send({ case: 'reconnect', value: new ReconnectResponse({ serverInfo: serverInfo(), clientConfiguration: clientConfiguration(), lastMessageSeq: p.lastReliableSeq }) });
    p.transport.restartSubscriberIce();
    this.refreshToken(p, room);
    this.options.log(`${p.identity} resumed its session in ${room.name}`);
  }

  private listen(room: Room, p: Participant, session: Session, ws: WebSocket, link: SignalLink): void {
    // The transport's hooks reach the newest session through the participant's own link check.
    ws.on('message', (data: Buffer, isBinary: boolean) => {
      if (p.link !== link) return;
      if (!isBinary) return;
      void session.receive(new Uint8Array(data));
    });
    ws.on('close', () => {
      if (p.link === link && !p.left) this.departLater(room, p);
    });
  }

  private departLater(room: Room, p: Participant): void {
    if (p.left || p.departureTimer) return;
    p.departureTimer = setTimeout(() => room.remove(p, 'its connection was lost'), this.options.departureTimeoutMs);
    p.departureTimer.unref();
  }

  /** Sends a fresh token now and every few minutes, so a reconnect works after the first expires. */
  private refreshToken(p: Participant, room: Room): void {
    const send = async () => {
      if (p.left) return;
      const token = new AccessToken(this.options.apiKey, this.options.apiSecret, {
        identity: p.identity, name: p.name, metadata: p.metadata, attributes: p.attributes, ttl: REFRESH_TOKEN_TTL_S,
      });
      token.addGrant({
        roomJoin: true, room: room.name, canPublish: p.permission.canPublish, canSubscribe: p.permission.canSubscribe,
        canPublishData: p.permission.canPublishData, canUpdateOwnMetadata: p.permission.canUpdateMetadata,
        canPublishSources: p.permission.canPublishSources, hidden: p.permission.hidden, recorder: p.permission.recorder,
      });
      p.send({ case: 'refreshToken', value: await token.toJwt() });
    };
    void send();
    const timer = setInterval(() => (p.left ? clearInterval(timer) : void send()), REFRESH_EVERY_MS);
    timer.unref();
  }

  // ---- room control ----

  createRoom(name: string, options: RoomOptions): RoomInfo {
    this.records.ensure(name, options);
    return this.roomInfo(name)!;
  }

  listRooms(names: string[]): RoomInfo[] {
    return this.records.all().filter((r) => names.length === 0 || names.includes(r.name)).map((r) => this.roomInfo(r.name)!);
  }

  roomInfo(name: string): RoomInfo | undefined {
    const record = this.records.get(name);
    if (!record) return undefined;
    return describeRoom(record, this.rooms.get(name));
  }

  deleteRoom(name: string): boolean {
    const room = this.rooms.get(name);
    this.rooms.delete(name);
    room?.close(DisconnectReason.ROOM_DELETED);
    return this.records.delete(name) || room !== undefined;
  }

  updateRoomMetadata(name: string, metadata: string): RoomInfo | undefined {
    if (!this.records.update(name, { metadata })) return undefined;
    this.rooms.get(name)?.roomChanged();
    return this.roomInfo(name);
  }

  setRecording(name: string, active: boolean): RoomInfo | undefined {
    if (!this.records.get(name)) return undefined;
    const room = this.liveRoom(name)!;
    if (room.recording !== active) {
      room.recording = active;
      room.roomChanged();
    }
    return room.info();
  }

  participants(name: string): ParticipantInfo[] | undefined {
    if (!this.records.get(name)) return undefined;
    return [...(this.rooms.get(name)?.participants.values() ?? [])].filter((p) => !p.left).map((p) => p.info());
  }

  private member(room: string, identity: string): { room: Room; p: Participant } | undefined {
    const live = this.rooms.get(room);
    const p = live?.participants.get(identity);
    return live && p && !p.left ? { room: live, p } : undefined;
  }

  removeParticipant(room: string, identity: string): boolean {
    const found = this.member(room, identity);
    if (!found) return false;
    found.room.remove(found.p, 'removed by the service', DisconnectReason.PARTICIPANT_REMOVED);
    return true;
  }

  /** Mutes a participant's track for everyone and tells its client to stop sending it. */
  muteTrack(room: string, identity: string, trackSid: string, muted: boolean): Outcome<ParticipantInfo> {
    const found = this.member(room, identity);
    const track = found?.p.tracks.get(trackSid);
    if (!found || !track) return refuse(404, 'participant or track not found');
    if (!muted) return refuse(403, 'remote unmute is not enabled: the participant unmutes itself');
    found.p.send({ case: 'mute', value: new MuteTrackRequest({ sid: trackSid, muted: true }) });
    if (!track.info.muted) {
      track.info.muted = true;
      found.room.changed(found.p);
    }
    return accept(found.p.info());
  }

  updateParticipant(room: string, identity: string, change: { name: string; metadata: string; attributes: Record<string, string>; permission?: ParticipantPermission }): ParticipantInfo | undefined {
    const found = this.member(room, identity);
    if (!found) return undefined;
    const { p } = found;
    if (change.name) p.name = change.name;
    if (change.metadata) p.metadata = change.metadata;
    for (const [key, value] of Object.entries(change.attributes)) {
      if (value === '') delete p.attributes[key];
      else p.attributes[key] = value;
    }
    if (change.permission) {
      const q = change.permission;
      p.permission = { ...p.permission, canPublish: q.canPublish, canSubscribe: q.canSubscribe, canPublishData: q.canPublishData, canUpdateMetadata: q.canUpdateMetadata, canPublishSources: q.canPublishSources, hidden: q.hidden };
      if (!q.canPublish) for (const track of [...p.tracks.values()]) found.room.unpublish(p, track, true);
      if (!q.canSubscribe) for (const sid of [...p.downs.keys()]) found.room.unsubscribe(p, sid);
    }
    found.room.changed(p);
    return p.info();
  }

  /** Data from the service itself (transcriptions, notices), to everyone or the named ones. */
  sendData(room: string, data: Uint8Array, kind: DataPacket_Kind, destinationIdentities: string[], destinationSids: string[], topic?: string): number | undefined {
    const live = this.rooms.get(room);
    if (!this.records.get(room)) return undefined;
    if (!live) return 0;
    const packet = new DataPacket({
      kind,
      destinationIdentities,
      value: { case: 'user', value: new UserPacket({ payload: data, topic, destinationIdentities, destinationSids }) },
    });
    return live.relay(packet, null);
  }

  /** Stops every live room; clients are told to reconnect, which works once a room runs again. */
  close(): void {
    for (const room of this.rooms.values()) room.close(DisconnectReason.SERVER_SHUTDOWN, LeaveRequest_Action.RECONNECT);
    this.rooms.clear();
  }
}

function socketLink(ws: WebSocket): SignalLink {
  return {
    send(message) {
      if (ws.readyState === ws.OPEN) ws.send(new SignalResponse({ message }).toBinary());
    },
    close() {
      if (ws.readyState === ws.OPEN || ws.readyState === ws.CONNECTING) ws.close();
    },
  };
}
