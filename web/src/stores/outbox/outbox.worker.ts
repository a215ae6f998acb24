/// <reference lib="webworker" />
// The outbox worker: owns moxlin.outbox.v1, where unsent messages wait for the user.
import { createOutboxWorker } from './outboxWorker';

declare const self: DedicatedWorkerGlobalScope;

const worker = createOutboxWorker(self.indexedDB);

self.onmessage = (event: MessageEvent<unknown>) => {
  void worker.handle(event.data).then((reply) => self.postMessage(reply));
};
