/**
 * An unsent message leaves the outbox as soon as the service's copy of it is known, whichever way
 * that copy arrives: the send's answer, a page, a realtime event, a background sync step or the
 * local store. Otherwise "queued" never clears and a delivered message could show as not sent.
 */
import { hasRealSeq, isMessageLike, isPending, type Message } from '../messageTypes';
import type { Outbox } from './outboxClient';

/** The ids of messages the service has stored for this user: their outbox copies can go. */
export function deliveredOwnIds(incoming: unknown[], user: string): string[] {
  return incoming.filter((m): m is Message => isMessageLike(m) && m.author_id === user && hasRealSeq(m) && !isPending(m)).map((m) => m.id);
}

/** Removes the outbox records of the user's messages among `incoming` that the service holds. */
export function forgetDelivered(outbox: Pick<Outbox, 'remove'>, account: string, incoming: unknown[]): void {
  for (const id of deliveredOwnIds(incoming, account)) void outbox.remove(account, id).catch(() => undefined);
}
