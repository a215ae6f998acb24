/**
 * The handlers that asked for realtime events. One failing handler must not cost the others
 * their events, so each runs on its own and a failure is only logged.
 */
import type { RealtimeEvent } from './wire';

export type RealtimeHandler = (event: RealtimeEvent) => void;
export type FailureLog = (sentence: string, cause: unknown) => void;

export const SUBSCRIBER_FAILED = 'A realtime subscriber failed; continuing event delivery.';

const consoleLog: FailureLog = (sentence, cause) => console.error(sentence, cause);

export class Subscribers {
  private readonly handlers = new Set<RealtimeHandler>();

  constructor(private readonly log: FailureLog = consoleLog) {}

  /** Adds a handler; the returned function removes it (calling it twice is harmless). */
  subscribe(handler: RealtimeHandler): () => void {
    // A wrapper per subscription, so the same function subscribed twice is two subscriptions.
    const entry: RealtimeHandler = (event) => handler(event);
    this.handlers.add(entry);
    return () => void this.handlers.delete(entry);
  }

  /** Hands the event to every handler in subscription order, as the set stood when it arrived. */
  deliver(event: RealtimeEvent): void {
    for (const handler of [...this.handlers]) {
      if (!this.handlers.has(handler)) continue; // removed by an earlier handler of this event
      try {
        handler(event);
      } catch (cause) {
        this.log(SUBSCRIBER_FAILED, cause);
      }
    }
  }
}
