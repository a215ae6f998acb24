/**
 * Room control over HTTP, as LiveKit's RoomService answers it (Twirp: POST
 * /twirp/livekit.RoomService/<Method> with a JSON body and a Bearer token signed with the API
 * secret), so the service drives this room and a real LiveKit server with the same client. The
 * room's recording flag has no RoomService method (on LiveKit, egress sets it); this room takes it
 * at /twirp/moxlin.MediaRoom/SetRecording.
 */
import {
  CreateRoomRequest, DeleteRoomResponse, ListParticipantsResponse, ListRoomsRequest, ListRoomsResponse, MuteRoomTrackRequest,
  MuteRoomTrackResponse, ParticipantInfo, RoomParticipantIdentity, RemoveParticipantResponse, SendDataRequest, SendDataResponse,
  UpdateParticipantRequest, UpdateRoomMetadataRequest, DeleteRoomRequest, ListParticipantsRequest,
} from '@livekit/protocol';
import type { JsonValue } from '@bufbuild/protobuf';
import { adminAllowed, type AdminNeed } from './grants.js';
import type { MediaRoom } from './mediaRoom.js';
import { accept, refuse, type Outcome } from './outcome.js';

export interface TwirpAnswer {
  status: number;
  body: unknown;
}

interface Method {
  need(body: JsonValue): AdminNeed;
  run(media: MediaRoom, body: JsonValue): Outcome<JsonValue>;
}

const read = { ignoreUnknownFields: true } as const;
const roomOf = (body: JsonValue) => (body && typeof body === 'object' && !Array.isArray(body) && typeof body.room === 'string' ? body.room : '');
const admin = (body: JsonValue): AdminNeed => ({ kind: 'admin', room: roomOf(body) });
const missingRoom = (name: string) => refuse<JsonValue>(404, `room "${name}" does not exist`);
const missingParticipant = (room: string, identity: string) => refuse<JsonValue>(404, `participant "${identity}" is not in room "${room}"`);

const METHODS: Record<string, Method> = {
  'livekit.RoomService/CreateRoom': {
    need: () => ({ kind: 'create' }),
    run(media, body) {
      const r = CreateRoomRequest.fromJson(body, read);
      if (!r.name) return refuse(400, 'a room needs a name');
      return accept(media.createRoom(r.name, { emptyTimeout: r.emptyTimeout, maxParticipants: r.maxParticipants, metadata: r.metadata }).toJson());
    },
  },
  'livekit.RoomService/ListRooms': {
    need: () => ({ kind: 'list' }),
    run: (media, body) => accept(new ListRoomsResponse({ rooms: media.listRooms(ListRoomsRequest.fromJson(body, read).names) }).toJson()),
  },
  'livekit.RoomService/DeleteRoom': {
    need: () => ({ kind: 'create' }),
    run(media, body) {
      const { room } = DeleteRoomRequest.fromJson(body, read);
      return media.deleteRoom(room) ? accept(new DeleteRoomResponse().toJson()) : missingRoom(room);
    },
  },
  'livekit.RoomService/UpdateRoomMetadata': {
    need: admin,
    run(media, body) {
      const r = UpdateRoomMetadataRequest.fromJson(body, read);
      const room = media.updateRoomMetadata(r.room, r.metadata);
      return room ? accept(room.toJson()) : missingRoom(r.room);
    },
  },
  'livekit.RoomService/ListParticipants': {
    need: admin,
    run(media, body) {
      const { room } = ListParticipantsRequest.fromJson(body, read);
      const participants = media.participants(room);
      return participants ? accept(new ListParticipantsResponse({ participants }).toJson()) : missingRoom(room);
    },
  },
  'livekit.RoomService/GetParticipant': {
    need: admin,
    run(media, body) {
      const { room, identity } = RoomParticipantIdentity.fromJson(body, read);
      const found = media.participants(room)?.find((p) => p.identity === identity);
      return found ? accept(found.toJson()) : missingParticipant(room, identity);
    },
  },
  'livekit.RoomService/RemoveParticipant': {
    need: admin,
    run(media, body) {
      const { room, identity } = RoomParticipantIdentity.fromJson(body, read);
      return media.removeParticipant(room, identity) ? accept(new RemoveParticipantResponse().toJson()) : missingParticipant(room, identity);
    },
  },
  'livekit.RoomService/MutePublishedTrack': {
    need: admin,
    run(media, body) {
      const r = MuteRoomTrackRequest.fromJson(body, read);
      const muted = media.muteTrack(r.room, r.identity, r.trackSid, r.muted);
      if (!muted.ok) return muted;
      const track = muted.value.tracks.find((t) => t.sid === r.trackSid);
      return accept(new MuteRoomTrackResponse({ track }).toJson());
    },
  },
  'livekit.RoomService/UpdateParticipant': {
    need: admin,
    run(media, body) {
      const r = UpdateParticipantRequest.fromJson(body, read);
      const info: ParticipantInfo | undefined = media.updateParticipant(r.room, r.identity, r);
      return info ? accept(info.toJson()) : missingParticipant(r.room, r.identity);
    },
  },
  'livekit.RoomService/SendData': {
    need: admin,
    run(media, body) {
      const r = SendDataRequest.fromJson(body, read);
      const sent = media.sendData(r.room, r.data, r.kind, r.destinationIdentities, r.destinationSids, r.topic);
      return sent === undefined ? missingRoom(r.room) : accept(new SendDataResponse().toJson());
    },
  },
  'moxlin.MediaRoom/SetRecording': {
    need: (body) => ({ kind: 'record', room: roomOf(body) }),
    run(media, body) {
      const active = !!body && typeof body === 'object' && !Array.isArray(body) && body.active === true;
      const room = media.setRecording(roomOf(body), active);
      return room ? accept(room.toJson()) : missingRoom(roomOf(body));
    },
  },
};

const TWIRP_CODES: Record<number, string> = { 400: 'invalid_argument', 401: 'unauthenticated', 403: 'permission_denied', 404: 'not_found', 500: 'internal' };

function failure(status: number, msg: string): TwirpAnswer {
  return { status, body: { code: TWIRP_CODES[status] ?? 'unknown', msg } };
}

/** Answers one Twirp call; `method` is the path after /twirp/. */
export async function answerTwirp(media: MediaRoom, method: string, authorization: string | undefined, rawBody: string): Promise<TwirpAnswer> {
  const handler = METHODS[method];
  if (!handler) return failure(404, `no method ${method}`);
  const token = /^Bearer\s+(\S+)$/i.exec(authorization ?? '')?.[1];
  if (!token) return failure(401, 'no Bearer token');
  const claims = await media.verify(token);
  if (!claims.ok) return failure(claims.status, claims.message);
  let body: JsonValue;
  try {
    body = rawBody.trim() ? (JSON.parse(rawBody) as JsonValue) : {};
  } catch {
    return failure(400, 'the body is not JSON');
  }
  const allowed = adminAllowed(claims.value, handler.need(body));
  if (!allowed.ok) return failure(allowed.status, allowed.message);
  try {
    const result = handler.run(media, body);
    return result.ok ? { status: 200, body: result.value ?? {} } : failure(result.status, result.message);
  } catch (error) {
    return failure(400, error instanceof Error ? error.message : String(error));
  }
}
