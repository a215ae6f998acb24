/// <reference lib="webworker" />
// The message store worker: owns moxlin.messageStore.v1 and runs background sync's network work.
import { createMessageStoreWorker } from './messageStoreWorker';

declare const self: DedicatedWorkerGlobalScope;

const worker = createMessageStoreWorker({ indexedDB: self.indexedDB, fetch: (url, init) => self.fetch(url, init) });

self.onmessage = (event: MessageEvent<unknown>) => {
  void worker.handle(event.data).then((reply) => self.postMessage(reply));
};
