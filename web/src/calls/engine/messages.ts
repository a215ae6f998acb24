/**
 * Call data messages on the wire: one JSON object per packet, UTF-8, its kind in the text field
 * `k`. Anything that is not such an object, or whose fields do not have the types its kind needs,
 * is dropped here, so the receivers never see half a message.
 */
import type { CallMessage, CallMessageKind } from './types';

type FieldType = 'boolean' | 'string' | 'number';

const FIELDS: Record<CallMessageKind, Record<string, FieldType>> = {
  hand: { up: 'boolean' },
  react: { e: 'string' },
  rec: { up: 'boolean' },
  agenda: { i: 'number', up: 'boolean' },
  cc: { text: 'string' },
  board: { text: 'string' },
  muted: { to: 'string' },
};

const isKind = (k: string): k is CallMessageKind => Object.prototype.hasOwnProperty.call(FIELDS, k);

export function encodeCallMessage(message: CallMessage): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(JSON.stringify(message));
}

/** The message in `payload`, or null when it is not one this client understands. */
export function decodeCallMessage(payload: Uint8Array): CallMessage | null {
  let value: unknown;
  try {
    value = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(payload));
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const k = record.k;
  if (typeof k !== 'string' || !isKind(k)) return null;
  const message: Record<string, unknown> = { k };
  for (const [field, type] of Object.entries(FIELDS[k])) {
    const v = record[field];
    if (typeof v !== type || (type === 'number' && !Number.isFinite(v))) return null;
    message[field] = v;
  }
  return message as CallMessage;
}
