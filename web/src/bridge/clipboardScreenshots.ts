/**
 * Desktop mode, chat composer and task comment box: the webview does not hand pasted images to
 * the page, so the composer asks the host for the clipboard's picture. A key press that a real
 * paste event follows within 150 ms is left to that paste.
 */
import { useEffect, useMemo, useRef, type ClipboardEvent as ReactClipboardEvent, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { clipboardImage } from './commands';
import { isDesktop } from './desktop';

export const PASTE_WAIT_MS = 150;

export interface PasteKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface PastedContent {
  files: number;
  html: string;
  text: string;
}

export const isPasteKey = (e: PasteKey): boolean =>
  (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === 'v';

/** A paste the page received that brings nothing it could use itself. */
export const isEmptyPaste = ({ files, html, text }: PastedContent): boolean =>
  files === 0 && !/<table[\s>]/i.test(html) && text === '';

export const screenshotName = (now: number): string => `Screenshot-${now}.png`;

export interface ScreenshotDeps {
  readImage(): Promise<ArrayBuffer>;
  attach(file: File): void;
  now(): number;
  wait(ms: number, then: () => void): void;
}

/** The composer's side of clipboard screenshots, one instance per composer. */
export class ClipboardScreenshots {
  // Each key press and each paste event moves this on; a wait that finds it moved was superseded.
  #presses = 0;
  #closed = false;

  constructor(private readonly deps: ScreenshotDeps) {}

  keyDown(event: PasteKey): void {
    if (!isPasteKey(event)) return;
    this.#presses += 1;
    const mine = this.#presses;
    this.deps.wait(PASTE_WAIT_MS, () => {
      if (mine === this.#presses) void this.#fetch();
    });
  }

  /** Returns true when the paste was taken over (the caller then cancels it). */
  paste(content: PastedContent): boolean {
    this.#presses += 1;
    if (!isEmptyPaste(content)) return false;
    void this.#fetch();
    return true;
  }

  close(): void {
    this.#closed = true;
  }

  async #fetch(): Promise<void> {
    let bytes: ArrayBuffer;
    try {
      bytes = await this.deps.readImage();
    } catch {
      return; // "No clipboard image" and every other refusal: nothing to attach.
    }
    if (this.#closed || !(bytes instanceof ArrayBuffer) || bytes.byteLength === 0) return;
    this.deps.attach(new File([bytes], screenshotName(this.deps.now()), { type: 'image/png' }));
  }
}

/** Handlers for a composer's text box; they do nothing outside the desktop client. */
export function useClipboardScreenshots(attach: (file: File) => void) {
  const attachRef = useRef(attach);
  attachRef.current = attach;
  const screenshots = useMemo(
    () =>
      new ClipboardScreenshots({
        readImage: clipboardImage,
        attach: (file) => attachRef.current(file),
        now: Date.now,
        wait: (ms, then) => void setTimeout(then, ms),
      }),
    [],
  );
  useEffect(() => () => screenshots.close(), [screenshots]);

  return useMemo(
    () => ({
      onKeyDown: (event: ReactKeyboardEvent) => {
        if (isDesktop()) screenshots.keyDown(event);
      },
      onPaste: (event: ReactClipboardEvent) => {
        if (!isDesktop()) return;
        const data = event.clipboardData;
        const content = { files: data.files.length, html: data.getData('text/html'), text: data.getData('text/plain') };
        if (screenshots.paste(content)) event.preventDefault();
      },
    }),
    [screenshots],
  );
}
