/**
 * Where the realtime channel connects: the API origin with `https` turned into `wss` (`http` into
 * `ws`), path `/ws`, no query. The socket authenticates with its first message, so the address
 * carries no credentials.
 */
import { config } from '../config';

export function realtimeEndpoint(apiOrigin: string = config.apiOrigin): string {
  const url = new URL(apiOrigin);
  const scheme = url.protocol === 'https:' ? 'wss:' : 'ws:';
  return `${scheme}//${url.host}/ws`;
}
