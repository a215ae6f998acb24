/**
 * What a client may send over `/ws`, parsed from one text frame. Anything else is a clear
 * error for that frame only; the socket stays usable.
 */
import { badRequest, ok, type Result } from '../http/failure.js';

export type ClientFrame =
  | { type: 'auth'; token: string }
  | { type: 'ping' }
  | { type: 'refresh' }
  | { type: 'typing'; conversation_id: string; doing: string | null };

const MAX_TOKEN_CHARS = 8192;
const MAX_DOING_CHARS = 200;

export function parseFrame(data: string): Result<ClientFrame> {
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return badRequest('Each message must be one JSON object.');
  }
  if (!value || typeof value !== 'object' || Array.isArray(value)) return badRequest('Each message must be one JSON object.');
  const frame = value as Record<string, unknown>;
  switch (frame.type) {
    case 'auth':
      if (typeof frame.token !== 'string' || frame.token === '' || frame.token.length > MAX_TOKEN_CHARS) {
        return badRequest('The auth message needs the ID token in "token".');
      }
      return ok({ type: 'auth', token: frame.token });
    case 'ping':
    case 'refresh':
      return ok({ type: frame.type });
    case 'typing': {
      if (typeof frame.conversation_id !== 'string' || frame.conversation_id === '' || frame.conversation_id.length > 200) {
        return badRequest('The typing message needs a "conversation_id".');
      }
      const doing = frame.doing ?? null;
      if (doing !== null && (typeof doing !== 'string' || doing.length > MAX_DOING_CHARS)) {
        return badRequest(`"doing" must be a text of at most ${MAX_DOING_CHARS} characters.`);
      }
      return ok({ type: 'typing', conversation_id: frame.conversation_id, doing });
    }
    default:
      return badRequest(typeof frame.type === 'string' ? `Messages of type "${frame.type.slice(0, 40)}" are not known.` : 'Each message needs a "type".');
  }
}
