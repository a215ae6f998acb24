/**
 * The service's side of the LiveKit server that calls run on (the local media room, or a real
 * server when the settings point elsewhere): access tokens for participants, and room control
 * through LiveKit's RoomService API. Failures come back as results with a sentence; the caller's
 * request answers 502 when the media server cannot be reached.
 */
import { TrackSource } from '@livekit/protocol';
import { AccessToken, RoomServiceClient } from 'livekit-server-sdk';
import { failed, notFound, ok, type Result } from '../http/failure.js';
import type { MediaSettings } from '../settings.js';

/** Long enough for any meeting; the media server keeps a connected client's token fresh itself. */
const JOIN_TOKEN_TTL_S = 6 * 60 * 60;
const UNREACHABLE = 'The call service could not be reached. Try again in a moment.';

export interface JoinGrantRequest {
  room: string;
  identity: string;
  name: string;
  /** Participant metadata (JSON text). */
  metadata: string;
  canPublish: boolean;
}

export interface RoomMember {
  identity: string;
  /** Sid of its microphone track, when it publishes one. */
  microphoneSid: string | null;
  microphoneMuted: boolean;
}

function statusOf(error: unknown): number | undefined {
  return typeof error === 'object' && error !== null && 'status' in error && typeof error.status === 'number' ? error.status : undefined;
}

export class MediaServer {
  private readonly rooms: RoomServiceClient;

  constructor(private readonly settings: MediaSettings) {
    this.rooms = new RoomServiceClient(settings.url, settings.apiKey, settings.apiSecret, { failover: false, requestTimeout: 10 });
  }

  get url(): string {
    return this.settings.url;
  }

  async joinToken(request: JoinGrantRequest): Promise<string> {
    const token = new AccessToken(this.settings.apiKey, this.settings.apiSecret, {
      identity: request.identity,
      name: request.name,
      metadata: request.metadata,
      ttl: JOIN_TOKEN_TTL_S,
    });
    token.addGrant({ roomJoin: true, room: request.room, canPublish: request.canPublish, canSubscribe: true, canPublishData: true, canUpdateOwnMetadata: false });
    return token.toJwt();
  }

  /** Creates the room if it does not exist yet (a no-op for one that does). */
  async ensureRoom(room: string): Promise<Result<true>> {
    return this.attempt(async () => {
      await this.rooms.createRoom({ name: room, emptyTimeout: 10 * 60 });
      return true as const;
    });
  }

  /** Who is in the room now; an unknown room has nobody in it. */
  async members(room: string): Promise<Result<RoomMember[]>> {
    return this.attempt(async () => {
      try {
        const participants = await this.rooms.listParticipants(room);
        return participants.map((p) => {
          const microphone = p.tracks.find((t) => t.source === TrackSource.MICROPHONE);
          return { identity: p.identity, microphoneSid: microphone?.sid ?? null, microphoneMuted: microphone?.muted ?? true };
        });
      } catch (error) {
        if (statusOf(error) === 404) return [];
        throw error;
      }
    });
  }

  async remove(room: string, identity: string): Promise<Result<true>> {
    return this.attempt(async () => {
      try {
        await this.rooms.removeParticipant(room, identity);
      } catch (error) {
        if (statusOf(error) !== 404) throw error;
      }
      return true as const;
    });
  }

  /** Turns a participant's microphone off for everyone (it turns it back on itself). */
  async muteMicrophone(room: string, identity: string): Promise<Result<true>> {
    const members = await this.members(room);
    if (!members.ok) return members;
    const member = members.value.find((m) => m.identity === identity);
    if (!member) return notFound('That person is not in the call any more.');
    if (!member.microphoneSid || member.microphoneMuted) return ok(true);
    const sid = member.microphoneSid;
    return this.attempt(async () => {
      await this.rooms.mutePublishedTrack(room, identity, sid, true);
      return true as const;
    });
  }

  /** Ends the room: everyone in it is disconnected. A room that is already gone is fine. */
  async endRoom(room: string): Promise<Result<true>> {
    return this.attempt(async () => {
      try {
        await this.rooms.deleteRoom(room);
      } catch (error) {
        if (statusOf(error) !== 404) throw error;
      }
      return true as const;
    });
  }

  private async attempt<T>(step: () => Promise<T>): Promise<Result<T>> {
    try {
      return ok(await step());
    } catch (error) {
      const status = statusOf(error);
      console.error(`devservice: media server request failed (${status ?? 'no answer'}): ${error instanceof Error ? error.message : String(error)}`);
      return failed(502, 'internal', UNREACHABLE);
    }
  }
}
