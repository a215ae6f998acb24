/**
 * The in-process event bus between the routes that change things and the realtime sockets that
 * report them. A delivery names its recipients (user ids), decided by the code that knows who may
 * see the change; the bus never widens that list.
 */
import type { Db } from '../db/database.js';

export type RealtimeEvent = { type: string } & Record<string, unknown>;

export interface Delivery {
  to: readonly string[];
  /** One event for everyone, or one made for each recipient (a direct chat's name differs). */
  event: RealtimeEvent | ((userId: string) => RealtimeEvent);
}

export type DeliveryListener = (delivery: Delivery) => void;

/** A user ended their sign-ins: every sign-in made at or before `at` (ms since the epoch). */
export interface SignOut {
  userId: string;
  at: number;
}

export const eventFor = (delivery: Delivery, userId: string): RealtimeEvent =>
  typeof delivery.event === 'function' ? delivery.event(userId) : delivery.event;

export class EventBus {
  private readonly listeners = new Set<DeliveryListener>();
  private readonly signOutListeners = new Set<(signOut: SignOut) => void>();

  subscribe(listener: DeliveryListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  subscribeSignOuts(listener: (signOut: SignOut) => void): () => void {
    this.signOutListeners.add(listener);
    return () => this.signOutListeners.delete(listener);
  }

  /** Announce only after the sign-out was stored. */
  announceSignOut(signOut: SignOut): void {
    for (const listener of this.signOutListeners) listener(signOut);
  }

  /** Publish only after the change was committed: a rolled-back write must announce nothing. */
  publish(...deliveries: Delivery[]): void {
    for (const delivery of deliveries) {
      if (delivery.to.length === 0) continue;
      for (const listener of this.listeners) {
        try {
          listener(delivery);
        } catch (error) {
          // One failing listener must not keep the change from the others.
          console.error('A realtime listener failed; continuing delivery.', error);
        }
      }
    }
  }
}

// One bus per open database: the routes and the sockets of one service share its database, so
// they meet through it without threading the bus through every layer.
const buses = new WeakMap<Db, EventBus>();

export function busOf(db: Db): EventBus {
  let bus = buses.get(db);
  if (!bus) {
    bus = new EventBus();
    buses.set(db, bus);
  }
  return bus;
}
