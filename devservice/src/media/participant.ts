/**
 * One participant of a room: who it is (from its token), what it may do, what it publishes, what
 * it receives, and its signal link. The link can be replaced (a resumed session) without the
 * participant leaving; the room removes it only on leave, removal, or a departure timeout.
 */
import {
  ParticipantInfo, ParticipantInfo_State, ParticipantPermission, protoInt64, SignalResponse,
} from '@livekit/protocol';
import type { JoinGrant, JoinPermission } from './grants.js';
import type { DownTrack } from './downTrack.js';
import type { PublishedTrack } from './publishedTrack.js';
import type { SignalPath } from './signalRequest.js';
import type { PeerTransport } from './transport.js';

export interface SignalLink {
  send(message: SignalResponse['message']): void;
  close(): void;
}

export class Participant {
  readonly joinedAt = Date.now();
  name: string;
  metadata: string;
  attributes: Record<string, string>;
  permission: JoinPermission;
  state = ParticipantInfo_State.JOINED;
  private version = 0;
  /** Published tracks by track sid, and by the client's id until their media is bound. */
  readonly tracks = new Map<string, PublishedTrack>();
  readonly tracksByCid = new Map<string, PublishedTrack>();
  /** Forwarded tracks by the published track's sid. */
  readonly downs = new Map<string, DownTrack>();
  /** The m-section each published track arrives on, to notice it when an offer drops it. */
  readonly midOfTrack = new Map<string, string>();
  autoSubscribe = true;
  /** The last reliable data sequence received, for resends after a resume. */
  lastReliableSeq = 0;
  /** Data packets its grant did not let through (kept so that refusals can be observed). */
  droppedData = 0;
  departureTimer: NodeJS.Timeout | undefined;
  left = false;

  constructor(
    readonly sid: string,
    readonly identity: string,
    grant: JoinGrant,
    readonly path: SignalPath,
    public link: SignalLink,
    readonly transport: PeerTransport,
  ) {
    this.name = grant.name;
    this.metadata = grant.metadata;
    this.attributes = { ...grant.attributes };
    this.permission = { ...grant.permission };
  }

  send(message: SignalResponse['message']): void {
    if (!this.left) this.link.send(message);
  }

  info(state = this.state): ParticipantInfo {
    const p = this.permission;
    return new ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      metadata: this.metadata,
      attributes: this.attributes,
      state,
      joinedAt: protoInt64.parse(Math.floor(this.joinedAt / 1000)),
      joinedAtMs: protoInt64.parse(this.joinedAt),
      version: ++this.version,
      tracks: state === ParticipantInfo_State.DISCONNECTED ? [] : [...this.tracks.values()].map((t) => t.info),
      permission: new ParticipantPermission({
        canPublish: p.canPublish,
        canSubscribe: p.canSubscribe,
        canPublishData: p.canPublishData,
        canUpdateMetadata: p.canUpdateMetadata,
        canPublishSources: p.canPublishSources,
        hidden: p.hidden,
        recorder: p.recorder,
      }),
      isPublisher: this.tracks.size > 0,
    });
  }
}
