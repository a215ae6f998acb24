/**
 * What a client asks for when it opens a signal connection: `/rtc` (two peer connections, options
 * as query parameters) or `/rtc/v1` (one peer connection, options in a gzip'd, base64url
 * `join_request` that may carry the first publisher offer). The token comes as `access_token`
 * from the web SDK and as a Bearer header from other SDKs.
 */
import { gunzipSync } from 'node:zlib';
import { JoinRequest, WrappedJoinRequest, WrappedJoinRequest_Compression, type SessionDescription } from '@livekit/protocol';
import { accept, refuse, type Outcome } from './outcome.js';

export type SignalPath = 'v0' | 'v1';

export interface SignalOpen {
  path: SignalPath;
  token: string;
  /** A resume of an earlier session (same participant sid), not a fresh join. */
  reconnect: boolean;
  participantSid: string;
  autoSubscribe: boolean;
  adaptiveStream: boolean;
  publisherOffer?: SessionDescription;
}

/** `/rtc`, `/rtc/v1`, their `/validate` forms, or null for any other path. */
export function signalRoute(pathname: string): { path: SignalPath; validate: boolean } | null {
  const trimmed = pathname.replace(/\/+$/, '');
  const match = /^\/rtc(\/v1)?(\/validate)?$/.exec(trimmed);
  if (!match) return null;
  return { path: match[1] ? 'v1' : 'v0', validate: !!match[2] };
}

function bearer(authorization: string | undefined): string {
  const match = /^Bearer\s+(\S+)$/i.exec(authorization ?? '');
  return match?.[1] ?? '';
}

function decodeJoinRequest(param: string): Outcome<JoinRequest> {
  try {
    const wrapped = WrappedJoinRequest.fromBinary(Buffer.from(param, 'base64url'));
    const raw = wrapped.compression === WrappedJoinRequest_Compression.GZIP ? gunzipSync(wrapped.joinRequest) : wrapped.joinRequest;
    return accept(JoinRequest.fromBinary(raw));
  } catch {
    return refuse(400, 'the join_request parameter is not a valid join request');
  }
}

export function readSignalOpen(path: SignalPath, query: URLSearchParams, authorization?: string): Outcome<SignalOpen> {
  const token = query.get('access_token') || bearer(authorization);
  if (!token) return refuse(401, 'no access token was given');
  if (path === 'v0') {
    return accept({
      path,
      token,
      reconnect: query.get('reconnect') === '1',
      participantSid: query.get('sid') ?? '',
      autoSubscribe: query.get('auto_subscribe') !== '0',
      adaptiveStream: query.get('adaptive_stream') === '1',
    });
  }
  const param = query.get('join_request');
  if (!param) return refuse(400, 'the v1 signal path needs a join_request parameter');
  const decoded = decodeJoinRequest(param);
  if (!decoded.ok) return decoded;
  const join = decoded.value;
  return accept({
    path,
    token,
    reconnect: join.reconnect,
    participantSid: join.participantSid,
    autoSubscribe: join.connectionSettings?.autoSubscribe ?? true,
    adaptiveStream: join.connectionSettings?.adaptiveStream ?? false,
    publisherOffer: join.publisherOffer,
  });
}
