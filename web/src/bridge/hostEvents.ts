/**
 * Host events, listened to only while the component that wants them is mounted. A listen call
 * resolves later than the render that asked for it, so a component may be gone by then: the
 * listener is removed at once in that case.
 */
import { useEffect, useRef } from 'react';
import { listen, type ShellEvent } from './shell/core';

export const HOST_EVENTS = {
  signInUrl: 'desktop-sign-in-url',
  signInBrowserError: 'desktop-sign-in-browser-error',
  screenCaptureEnded: 'screen-capture-ended',
  mediaSetup: 'desktop-media-setup',
  checkUpdate: 'desktop-check-update',
  checkoutClosed: 'desktop-checkout-closed',
} as const;

/**
 * Starts a subscription whose stop function arrives asynchronously and returns the clean-up for
 * the component: calling it before the subscription resolved stops it as soon as it does.
 * A failed subscription (no host) is simply nothing to stop.
 */
export function subscribeWhileMounted(subscribe: () => Promise<() => void>): () => void {
  let mounted = true;
  let stop: (() => void) | undefined;
  subscribe().then(
    (unlisten) => {
      if (mounted) stop = unlisten;
      else unlisten();
    },
    () => undefined,
  );
  return () => {
    mounted = false;
    stop?.();
  };
}

/** Calls `handler` with each payload of `event` while the component is mounted (and `enabled`). */
export function useHostEvent<T>(event: string, handler: (payload: T) => void, enabled = true): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled) return undefined;
    return subscribeWhileMounted(() => listen<T>(event, (e: ShellEvent<T>) => latest.current(e.payload)));
  }, [event, enabled]);
}

/** Calls `handler` with each payload of `event` until the returned function is called. */
export function onHostEvent<T>(event: string, handler: (payload: T) => void): () => void {
  return subscribeWhileMounted(() => listen<T>(event, (e: ShellEvent<T>) => handler(e.payload)));
}
