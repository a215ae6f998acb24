/**
 * A task store whose worker logic runs in this thread over a fresh fake-indexeddb factory, with
 * the worker's notices delivered as a real worker would post them. Import 'fake-indexeddb/auto'
 * in the test first.
 */
import { IDBFactory } from 'fake-indexeddb';
import { createTaskStore, type TaskStore } from '../taskStore/taskStoreClient';
import { createTaskStoreWorker } from '../taskStore/taskStoreWorker';
import { inProcessWorker } from './inProcessWorker';

export function inProcessTaskStore(events: EventTarget, fetchFn: typeof fetch = (u, i) => fetch(u, i)): TaskStore {
  let post: (notice: unknown) => void = () => undefined;
  const logic = createTaskStoreWorker({ indexedDB: new IDBFactory(), fetch: fetchFn, notify: (n) => post(n) });
  const worker = inProcessWorker((request) => logic.handle(request));
  post = (notice) => worker.onmessage?.(new MessageEvent('message', { data: structuredClone(notice) }));
  return createTaskStore({ createWorker: () => worker, events });
}
