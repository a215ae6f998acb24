/**
 * Both store workers started and their databases opened as soon as the page knows it has a
 * session, so the first conversation opened does not wait for a worker's module to load and its
 * databases to open (about 110 to 170 ms of the first open on the development machine).
 */
import type { SessionState } from '../session/sessionTypes';
import { messageStore, type MessageStore } from './messages/messageStoreClient';
import { outbox, type Outbox } from './outbox/outboxClient';

export interface StoresOpened {
  messages: boolean;
  outbox: boolean;
}

export interface OpenableStores {
  messages: Pick<MessageStore, 'open'>;
  outbox: Pick<Outbox, 'open'>;
}

/** Opens both stores side by side; a store that cannot be opened says false and is tried again by its first request. */
export async function openStores(stores: OpenableStores = { messages: messageStore(), outbox: outbox() }): Promise<StoresOpened> {
  const [messages, outboxOpened] = await Promise.all([
    stores.messages.open().catch(() => false),
    stores.outbox.open().catch(() => false),
  ]);
  return { messages, outbox: outboxOpened };
}

/** The page has a session worth opening the stores for: a signed-in one, or a stored one still loading. */
export const sessionKnown = (status: SessionState['status'], storedSession: boolean): boolean =>
  status === 'signedIn' || (status === 'loading' && storedSession);
