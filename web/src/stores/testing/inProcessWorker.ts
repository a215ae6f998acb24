/**
 * A worker stand-in that runs a store worker's logic in this thread: Node has no module workers
 * for Vite's worker bundles, so the tests exercise the same handler the worker entry wires up,
 * with the structured cloning a real worker boundary does.
 */
import type { WorkerLike } from '../workerConnection';

export interface InProcessWorker extends WorkerLike {
  terminated: boolean;
  received: unknown[];
  /** Raises the worker's error event, as a crashed worker would. */
  crash(): void;
}

export function inProcessWorker(handle: ((request: unknown) => Promise<unknown>) | null): InProcessWorker {
  const worker: InProcessWorker = {
    terminated: false,
    received: [],
    onmessage: null,
    onerror: null,
    onmessageerror: null,
    postMessage(message) {
      const request = structuredClone(message);
      worker.received.push(request);
      if (!handle) return; // a worker that never answers
      void handle(request).then((reply) => {
        if (!worker.terminated) worker.onmessage?.(new MessageEvent('message', { data: structuredClone(reply) }));
      });
    },
    terminate() {
      worker.terminated = true;
    },
    crash() {
      worker.onerror?.(new Event('error') as ErrorEvent);
    },
  };
  return worker;
}
