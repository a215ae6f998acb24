/**
 * The files attached to a message being written: each is uploaded as soon as it is added, at
 * most three at a time and the rest in the order they came, and can be retried or removed.
 * Plain logic, so the composer's hook (useAttachmentQueue) stays thin.
 */
import { chooseAttachments } from './attachmentRules';

export type AttachmentState = 'preparing' | 'uploading' | 'done' | 'error';

export interface AttachmentItem<F extends Blob = File> {
  key: string;
  file: F;
  state: AttachmentState;
  /** Bytes stored so far. */
  sent: number;
  /** An object address showing the picture, or null. */
  preview: string | null;
  attachmentId: string | null;
  /** Shown under the item when the upload failed. */
  error: string | null;
}

export interface UploadHooks {
  signal: AbortSignal;
  onProgress(sent: number, total: number): void;
}

/** Uploads one file and resolves with its attachment id. */
export type AttachmentUploader<F extends Blob> = (file: F, hooks: UploadHooks) => Promise<string>;

export interface PreviewUrls {
  create(file: Blob): string | null;
  release(url: string): void;
}

export const browserPreviews: PreviewUrls = {
  create: (file) => (file.type.startsWith('image/') ? URL.createObjectURL(file) : null),
  release: (url) => URL.revokeObjectURL(url),
};

export const MAX_RUNNING_UPLOADS = 3;
export const UPLOAD_FAILED = 'The upload failed.';

export interface AttachmentQueueOptions {
  previews?: PreviewUrls;
  concurrency?: number;
}

export class AttachmentQueue<F extends Blob & { name: string } = File> {
  #items: readonly AttachmentItem<F>[] = [];
  #waiting: string[] = [];
  #running = new Map<string, AbortController>();
  #listeners = new Set<() => void>();
  #nextKey = 0;
  readonly #upload: AttachmentUploader<F>;
  readonly #previews: PreviewUrls;
  readonly #concurrency: number;

  constructor(upload: AttachmentUploader<F>, options: AttachmentQueueOptions = {}) {
    this.#upload = upload;
    this.#previews = options.previews ?? browserPreviews;
    this.#concurrency = options.concurrency ?? MAX_RUNNING_UPLOADS;
  }

  /** The items now; a new array after every change. */
  snapshot(): readonly AttachmentItem<F>[] {
    return this.#items;
  }

  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  /** Adds the files the rules accept and starts them; returns what the user should be told. */
  add(files: readonly F[]): string[] {
    const { accepted, refusals } = chooseAttachments(files, this.#items.length);
    const added = accepted.map((file): AttachmentItem<F> => {
      this.#nextKey += 1;
      return { key: `a${this.#nextKey}`, file, state: 'preparing', sent: 0, preview: this.#preview(file), attachmentId: null, error: null };
    });
    if (added.length > 0) {
      this.#waiting.push(...added.map((item) => item.key));
      this.#set([...this.#items, ...added]);
      this.#pump();
    }
    return refusals;
  }

  retry(key: string): void {
    const item = this.#find(key);
    if (item?.state !== 'error') return;
    this.#change(key, { state: 'preparing', sent: 0, error: null });
    this.#waiting.push(key);
    this.#pump();
  }

  remove(key: string): void {
    const item = this.#find(key);
    if (!item) return;
    this.#running.get(key)?.abort();
    this.#running.delete(key);
    this.#waiting = this.#waiting.filter((waiting) => waiting !== key);
    if (item.preview) this.#previews.release(item.preview);
    this.#set(this.#items.filter((other) => other.key !== key));
    this.#pump();
  }

  /** Attachment ids of the finished items, in order. */
  attachmentIds(): string[] {
    return this.#items.flatMap((item) => (item.state === 'done' && item.attachmentId ? [item.attachmentId] : []));
  }

  /** True while any item is still on its way. */
  busy(): boolean {
    return this.#items.some((item) => item.state === 'preparing' || item.state === 'uploading');
  }

  /** Leaving the conversation (or sending): stops every upload and lets go of every preview. */
  clear(): void {
    for (const controller of this.#running.values()) controller.abort();
    this.#running.clear();
    this.#waiting = [];
    for (const item of this.#items) if (item.preview) this.#previews.release(item.preview);
    this.#set([]);
  }

  #preview(file: F): string | null {
    try {
      return this.#previews.create(file);
    } catch {
      return null;
    }
  }

  #find(key: string): AttachmentItem<F> | undefined {
    return this.#items.find((item) => item.key === key);
  }

  #set(items: readonly AttachmentItem<F>[]): void {
    this.#items = items;
    for (const listener of [...this.#listeners]) listener();
  }

  #change(key: string, patch: Partial<AttachmentItem<F>>): void {
    if (!this.#find(key)) return;
    this.#set(this.#items.map((item) => (item.key === key ? { ...item, ...patch } : item)));
  }

  #pump(): void {
    while (this.#running.size < this.#concurrency && this.#waiting.length > 0) {
      const key = this.#waiting.shift() as string;
      const item = this.#find(key);
      if (item) this.#start(item);
    }
  }

  #start(item: AttachmentItem<F>): void {
    const controller = new AbortController();
    this.#running.set(item.key, controller);
    const current = () => this.#running.get(item.key) === controller;
    const onProgress = (sent: number) => {
      if (current()) this.#change(item.key, { state: 'uploading', sent });
    };
    let upload: Promise<string>;
    try {
      upload = this.#upload(item.file, { signal: controller.signal, onProgress });
    } catch (error) {
      upload = Promise.reject(error);
    }
    upload.then(
      (attachmentId) => {
        if (!current()) return;
        this.#running.delete(item.key);
        this.#change(item.key, { state: 'done', sent: item.file.size, attachmentId });
        this.#pump();
      },
      (error: unknown) => {
        // A removed or cleared item was cancelled on purpose and leaves no error.
        if (!current()) return;
        this.#running.delete(item.key);
        const message = error instanceof Error && error.message ? error.message : UPLOAD_FAILED;
        this.#change(item.key, { state: 'error', error: message });
        this.#pump();
      },
    );
  }
}
