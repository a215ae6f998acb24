import { gzipSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { ConnectionSettings, JoinRequest, SessionDescription, WrappedJoinRequest, WrappedJoinRequest_Compression } from '@livekit/protocol';
import { readSignalOpen, signalRoute } from './signalRequest.js';

function wrapped(join: JoinRequest, gzip: boolean): string {
  const raw = join.toBinary();
  return Buffer.from(new WrappedJoinRequest({
    compression: gzip ? WrappedJoinRequest_Compression.GZIP : WrappedJoinRequest_Compression.NONE,
    joinRequest: gzip ? gzipSync(raw) : raw,
  }).toBinary()).toString('base64url');
}

describe('signal paths', () => {
  it.each([
    ['/rtc', { path: 'v0', validate: false }],
    ['/rtc/', { path: 'v0', validate: false }],
    ['/rtc/validate', { path: 'v0', validate: true }],
    ['/rtc/v1', { path: 'v1', validate: false }],
    ['/rtc/v1/validate', { path: 'v1', validate: true }],
    ['/rtc/v2', null],
    ['/twirp/livekit.RoomService/ListRooms', null],
  ])('%s', (path, route) => {
    expect(signalRoute(path)).toEqual(route);
  });
});

describe('reading a signal connection request', () => {
  it('reads the v0 options from the query, and the token from a Bearer header when the query has none', () => {
    const open = readSignalOpen('v0', new URLSearchParams('reconnect=1&sid=PA_x&auto_subscribe=0&adaptive_stream=1'), 'Bearer tok');
    expect(open).toEqual({ ok: true, value: { path: 'v0', token: 'tok', reconnect: true, participantSid: 'PA_x', autoSubscribe: false, adaptiveStream: true } });
  });

  it.each([true, false])('decodes the v1 join request with its first offer (gzip %s)', (gzip) => {
    const join = new JoinRequest({
      connectionSettings: new ConnectionSettings({ autoSubscribe: true, adaptiveStream: true }),
      reconnect: true, participantSid: 'PA_y', publisherOffer: new SessionDescription({ type: 'offer', sdp: 'v=0', id: 1 }),
    });
    const open = readSignalOpen('v1', new URLSearchParams({ access_token: 'tok', join_request: wrapped(join, gzip) }));
    expect(open.ok && open.value).toMatchObject({ path: 'v1', token: 'tok', reconnect: true, participantSid: 'PA_y', autoSubscribe: true, adaptiveStream: true });
    expect(open.ok && open.value.publisherOffer?.sdp).toBe('v=0');
  });

  it.each([
    ['no token', 'v0', '', 401],
    ['a v1 request without join_request', 'v1', 'access_token=t', 400],
    ['a join_request that is not one', 'v1', 'access_token=t&join_request=bm90LWEtam9pbg', 400],
  ] as const)('refuses %s', (_case, path, query, status) => {
    const open = readSignalOpen(path, new URLSearchParams(query));
    expect(open.ok).toBe(false);
    expect(!open.ok && open.status).toBe(status);
  });
});
