/**
 * Unsent messages an older version kept in local storage under `moxlin.unsent.v1.<[account, id]>`.
 * They move into the outbox once per account and page; entries of other accounts, or that do
 * not hold a well-formed message of their own key, stay where they are.
 */
import type { Message } from '../messageTypes';

export const LEGACY_UNSENT_PREFIX = 'moxlin.unsent.v1.';

/** The local-storage operations the migration uses. */
export type KeyValueStorage = Pick<Storage, 'getItem' | 'removeItem' | 'key' | 'length'>;

export interface LegacyUnsent {
  storageKey: string;
  message: Message;
}

function parse(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The legacy entries of `account` that can be moved. */
export function legacyUnsentOf(storage: KeyValueStorage, account: string): LegacyUnsent[] {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key?.startsWith(LEGACY_UNSENT_PREFIX)) keys.push(key);
  }
  const found: LegacyUnsent[] = [];
  for (const storageKey of keys) {
    const parts = parse(storageKey.slice(LEGACY_UNSENT_PREFIX.length));
    if (!Array.isArray(parts) || parts[0] !== account) continue;
    const value = parse(storage.getItem(storageKey));
    if (!value || typeof value !== 'object' || Array.isArray(value)) continue;
    const message = value as Message;
    const wellFormed =
      message.author_id === account &&
      message.id === parts[1] &&
      typeof message.conversation_id === 'string' &&
      message.conversation_id !== '' &&
      typeof message.body === 'string' &&
      Array.isArray(message.attachments);
    if (wellFormed) found.push({ storageKey, message });
  }
  return found;
}
