import { describe, expect, it } from 'vitest';
import { TrackSource } from '@livekit/protocol';
import { AccessToken } from 'livekit-server-sdk';
import { adminAllowed, joinGrantFrom, mayPublish, type JoinPermission } from './grants.js';
import { MediaRoom } from './mediaRoom.js';

const KEY = 'test-key';
const SECRET = 'test-secret-test-secret-test-secret-0';

function media(): MediaRoom {
  return new MediaRoom({ apiKey: KEY, apiSecret: SECRET, recordsFile: null, autoCreate: false, departureTimeoutMs: 1000, log: () => undefined });
}

async function token(grant: ConstructorParameters<typeof AccessToken>[2] & { video: Record<string, unknown> }, secret = SECRET) {
  const t = new AccessToken(KEY, secret, grant);
  t.addGrant(grant.video);
  return t.toJwt();
}

describe('join grants from verified tokens', () => {
  it('reads identity, room and permissions, with publish, subscribe and data allowed unless refused', async () => {
    const claims = await media().verify(await token({ identity: 'u1~d1', name: 'Ada', metadata: '{"avatar":"a.png"}', attributes: { role: 'host' }, video: { roomJoin: true, room: 'm1' } }));
    expect(claims.ok).toBe(true);
    const grant = joinGrantFrom(claims.ok ? claims.value : {});
    expect(grant).toEqual({
      ok: true,
      value: {
        identity: 'u1~d1', room: 'm1', name: 'Ada', metadata: '{"avatar":"a.png"}', attributes: { role: 'host' },
        permission: { canPublish: true, canSubscribe: true, canPublishData: true, canUpdateMetadata: false, canPublishSources: [], hidden: false, recorder: false },
      },
    });
  });

  it('keeps refusals and source limits of the token', async () => {
    const claims = await media().verify(await token({
      identity: 'viewer', video: { roomJoin: true, room: 'm1', canPublish: false, canPublishData: false, canUpdateOwnMetadata: true, canPublishSources: [TrackSource.MICROPHONE, TrackSource.SCREEN_SHARE] },
    }));
    const grant = joinGrantFrom(claims.ok ? claims.value : {});
    expect(grant.ok && grant.value.permission).toMatchObject({
      canPublish: false, canPublishData: false, canUpdateMetadata: true, canPublishSources: [TrackSource.MICROPHONE, TrackSource.SCREEN_SHARE],
    });
  });

  it.each([
    ['no room join', { video: { room: 'm1' }, sub: 'a' }, 'does not allow joining'],
    ['no room', { video: { roomJoin: true }, sub: 'a' }, 'names no room'],
    ['no identity', { video: { roomJoin: true, room: 'm1' } }, 'names no identity'],
  ])('refuses a token with %s', (_case, claims, message) => {
    const grant = joinGrantFrom(claims);
    expect(grant.ok).toBe(false);
    expect(!grant.ok && grant.status).toBe(401);
    expect(!grant.ok && grant.message).toContain(message);
  });

  it('refuses an expired token and one signed with another secret', async () => {
    const expired = await token({ identity: 'a', ttl: -60, video: { roomJoin: true, room: 'm1' } });
    const forged = await token({ identity: 'a', video: { roomJoin: true, room: 'm1' } }, 'another-secret-another-secret-another');
    for (const t of [expired, forged, 'not-a-jwt']) {
      const claims = await media().verify(t);
      expect(claims.ok).toBe(false);
      expect(!claims.ok && claims.status).toBe(401);
    }
  });
});

describe('what a participant may publish', () => {
  const base: JoinPermission = { canPublish: true, canSubscribe: true, canPublishData: true, canUpdateMetadata: false, canPublishSources: [], hidden: false, recorder: false };
  it.each([
    ['any source when unrestricted', base, TrackSource.CAMERA, true],
    ['nothing without canPublish', { ...base, canPublish: false }, TrackSource.MICROPHONE, false],
    ['a listed source', { ...base, canPublishSources: [TrackSource.MICROPHONE] }, TrackSource.MICROPHONE, true],
    ['not an unlisted source', { ...base, canPublishSources: [TrackSource.MICROPHONE] }, TrackSource.SCREEN_SHARE, false],
  ])('%s', (_case, permission, source, allowed) => {
    expect(mayPublish(permission, source)).toBe(allowed);
  });
});

describe('room-control grants', () => {
  it.each([
    ['create with roomCreate', { roomCreate: true }, { kind: 'create' }, true],
    ['create without it', { roomAdmin: true, room: 'm1' }, { kind: 'create' }, false],
    ['list with roomList', { roomList: true }, { kind: 'list' }, true],
    ['admin of the same room', { roomAdmin: true, room: 'm1' }, { kind: 'admin', room: 'm1' }, true],
    ['admin of another room', { roomAdmin: true, room: 'm2' }, { kind: 'admin', room: 'm1' }, false],
    ['admin without roomAdmin', { room: 'm1', roomJoin: true }, { kind: 'admin', room: 'm1' }, false],
    ['recording with roomRecord', { roomAdmin: true, roomRecord: true, room: 'm1' }, { kind: 'record', room: 'm1' }, true],
    ['recording without it', { roomAdmin: true, room: 'm1' }, { kind: 'record', room: 'm1' }, false],
  ] as const)('%s', (_case, video, need, allowed) => {
    const outcome = adminAllowed({ video }, need);
    expect(outcome.ok).toBe(allowed);
    if (!outcome.ok) expect(outcome.status).toBe(403);
  });
});
