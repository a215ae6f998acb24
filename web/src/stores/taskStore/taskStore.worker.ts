/// <reference lib="webworker" />
// The task store worker: owns moxlin.taskStore.v1 and fetches the task lists it stores.
import { createTaskStoreWorker } from './taskStoreWorker';

declare const self: DedicatedWorkerGlobalScope;

const worker = createTaskStoreWorker({
  indexedDB: self.indexedDB,
  fetch: (url, init) => self.fetch(url, init),
  notify: (notice) => self.postMessage(notice),
});

self.onmessage = (event: MessageEvent<unknown>) => {
  void worker.handle(event.data).then((reply) => self.postMessage(reply));
};
