/**
 * The page's memory copy of recently opened conversations, in front of the message store worker.
 * Insertion order is recency: touching an entry moves it to the end, and the oldest entries go
 * once more than 90 remain. An entry keeps only the newest 100 messages.
 */
import { keyText } from '../idb';
import type { Message } from '../messageTypes';

export const CACHE_CONVERSATIONS = 90;
export const CACHE_MESSAGES = 100;

export interface CacheEntry {
  messages: Message[];
  hasMore: boolean;
}

interface Slot {
  account: string;
  at: number;
  entry: CacheEntry;
}

export class ConversationCache {
  private readonly slots = new Map<string, Slot>();

  constructor(private readonly now: () => number = Date.now) {}

  get size(): number {
    return this.slots.size;
  }

  get(account: string, cid: string): CacheEntry | null {
    const key = keyText(account, cid);
    const slot = this.slots.get(key);
    if (!slot) return null;
    this.slots.delete(key);
    this.slots.set(key, slot);
    return slot.entry;
  }

  set(account: string, cid: string, entry: CacheEntry): CacheEntry {
    const key = keyText(account, cid);
    const kept = { messages: entry.messages.slice(-CACHE_MESSAGES), hasMore: entry.hasMore };
    this.slots.delete(key);
    this.slots.set(key, { account, at: this.now(), entry: kept });
    for (const oldest of this.slots.keys()) {
      if (this.slots.size <= CACHE_CONVERSATIONS) break;
      this.slots.delete(oldest);
    }
    return kept;
  }

  delete(account: string, cid: string): void {
    this.slots.delete(keyText(account, cid));
  }

  deleteAccount(account: string): void {
    for (const [key, slot] of this.slots) if (slot.account === account) this.slots.delete(key);
  }
}
