/**
 * Reading LiveKit access-token claims into what the room needs: who joins which room with which
 * permissions, and whether an API caller may run a room-control method. Absent publish and
 * subscribe grants mean "allowed", as LiveKit reads them; updating one's own metadata must be
 * granted explicitly.
 */
import type { ClaimGrants } from 'livekit-server-sdk';
import { TrackSource } from '@livekit/protocol';
import { accept, refuse, type Outcome } from './outcome.js';

export interface JoinPermission {
  canPublish: boolean;
  canSubscribe: boolean;
  canPublishData: boolean;
  canUpdateMetadata: boolean;
  /** Empty: every source. */
  canPublishSources: TrackSource[];
  hidden: boolean;
  recorder: boolean;
}

export interface JoinGrant {
  identity: string;
  room: string;
  name: string;
  metadata: string;
  attributes: Record<string, string>;
  permission: JoinPermission;
}

const SOURCE_NAMES: Record<string, TrackSource> = {
  camera: TrackSource.CAMERA,
  microphone: TrackSource.MICROPHONE,
  screen_share: TrackSource.SCREEN_SHARE,
  screen_share_audio: TrackSource.SCREEN_SHARE_AUDIO,
};

function sources(value: unknown): TrackSource[] {
  if (!Array.isArray(value)) return [];
  return value
    .map((s) => (typeof s === 'number' ? s : SOURCE_NAMES[String(s).toLowerCase()]))
    .filter((s): s is TrackSource => s !== undefined && s !== TrackSource.UNKNOWN);
}

function textRecord(value: unknown): Record<string, string> {
  if (!value || typeof value !== 'object') return {};
  return Object.fromEntries(Object.entries(value).filter((e): e is [string, string] => typeof e[1] === 'string'));
}

/** The join a verified token allows, or why it allows none. */
export function joinGrantFrom(claims: ClaimGrants): Outcome<JoinGrant> {
  const video = claims.video;
  if (!video?.roomJoin) return refuse(401, 'the token does not allow joining a room');
  if (!video.room) return refuse(401, 'the token names no room');
  if (!claims.sub) return refuse(401, 'the token names no identity');
  return accept({
    identity: claims.sub,
    room: video.room,
    name: typeof claims.name === 'string' ? claims.name : '',
    metadata: typeof claims.metadata === 'string' ? claims.metadata : '',
    attributes: textRecord(claims.attributes),
    permission: {
      canPublish: video.canPublish !== false,
      canSubscribe: video.canSubscribe !== false,
      canPublishData: video.canPublishData !== false,
      canUpdateMetadata: video.canUpdateOwnMetadata === true,
      canPublishSources: sources(video.canPublishSources),
      hidden: video.hidden === true,
      recorder: video.recorder === true,
    },
  });
}

/** Whether a participant with this permission may publish a track of this source. */
export function mayPublish(permission: JoinPermission, source: TrackSource): boolean {
  if (!permission.canPublish) return false;
  return permission.canPublishSources.length === 0 || permission.canPublishSources.includes(source);
}

/** The grant each room-control method needs, as LiveKit's RoomService asks for them. */
export type AdminNeed = { kind: 'create' } | { kind: 'list' } | { kind: 'admin' | 'record'; room: string };

export function adminAllowed(claims: ClaimGrants, need: AdminNeed): Outcome<true> {
  const video = claims.video ?? {};
  switch (need.kind) {
    case 'create':
      return video.roomCreate ? accept(true) : refuse(403, 'the token does not allow creating or deleting rooms');
    case 'list':
      return video.roomList ? accept(true) : refuse(403, 'the token does not allow listing rooms');
    case 'record':
      if (!video.roomRecord) return refuse(403, 'the token does not allow recording rooms');
      return video.roomAdmin && video.room === need.room ? accept(true) : refuse(403, `the token does not control room "${need.room}"`);
    case 'admin':
      if (!video.roomAdmin) return refuse(403, 'the token does not allow controlling rooms');
      if (video.room !== need.room) return refuse(403, `the token controls room "${video.room ?? ''}", not "${need.room}"`);
      return accept(true);
  }
}
