/** The attachment queue of a composer: uploads follow the latest `upload`, and stop on unmount. */
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { AttachmentQueue, type AttachmentItem, type AttachmentUploader } from './attachmentQueue';

export interface AttachmentQueueView<F extends Blob & { name: string }> {
  items: readonly AttachmentItem<F>[];
  /** Adds files; returns the sentences for those left out. */
  add(files: readonly F[]): string[];
  retry(key: string): void;
  remove(key: string): void;
  clear(): void;
  attachmentIds(): string[];
}

export function useAttachmentQueue<F extends Blob & { name: string } = File>(upload: AttachmentUploader<F>): AttachmentQueueView<F> {
  const uploadRef = useRef(upload);
  uploadRef.current = upload;
  const [queue] = useState(() => new AttachmentQueue<F>((file, hooks) => uploadRef.current(file, hooks)));
  const items = useSyncExternalStore(
    useCallback((listener: () => void) => queue.subscribe(listener), [queue]),
    () => queue.snapshot(),
  );
  useEffect(() => () => queue.clear(), [queue]);
  return {
    items,
    add: (files) => queue.add(files),
    retry: (key) => queue.retry(key),
    remove: (key) => queue.remove(key),
    clear: () => queue.clear(),
    attachmentIds: () => queue.attachmentIds(),
  };
}
