/**
 * The one place the application meets the desktop shell's IPC bridge: command calls, host
 * events and ordered channels. The bridge object and the desktop marker are defined by the
 * shell's document-start script before any page script runs; in a browser neither exists and
 * every call rejects with {@link BRIDGE_UNAVAILABLE}.
 *
 * Rejections are plain strings: the host's own sentence, passed through unchanged, so callers
 * can show it or compare it literally.
 */

export const BRIDGE_UNAVAILABLE = 'The desktop bridge is not available in this browser.';

/** An event as a listener receives it. */
export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export interface InvokeOptions {
  /** Metadata of a raw-byte call (names in lower case). */
  headers?: Record<string, string>;
}

/** One JSON argument object, or the raw bytes of a command that takes a body. */
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView;

/** A channel frame as the bridge hands it over, in arrival order. */
export type ChannelFrame = { index: number; message: unknown; end?: undefined } | { index: number; end: true };

/** What the document-start script defines as `__MOXLIN_IPC__`. */
export interface ShellBridge {
  invoke(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): number;
  unlisten(event: string, id: number): void;
  registerChannel(onMessage: (frame: ChannelFrame) => void): number;
  unregisterChannel(id: number): void;
  readonly windowLabel: string;
  readonly webviewLabel: string;
}

declare global {
  // Defined by the shell (non-writable) only for the application's pages in a desktop window.
  var __MOXLIN_DESKTOP__: boolean | undefined;
  var __MOXLIN_IPC__: ShellBridge | undefined;
}

// Read once: the marker is fixed before the application's first script runs.
const desktopMode = globalThis.__MOXLIN_DESKTOP__ === true && globalThis.__MOXLIN_IPC__ !== undefined;

/** True when the page runs inside the desktop host. */
export function isDesktop(): boolean {
  return desktopMode;
}

/** The bridge object, or null in a browser. For the shell modules beside this one. */
export function shellBridge(): ShellBridge | null {
  return desktopMode ? (globalThis.__MOXLIN_IPC__ ?? null) : null;
}

/** Calls a host command; resolves with its result, rejects with the host's sentence. */
export function invoke<T>(name: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  return bridge.invoke(name, args, options) as Promise<T>;
}

/** Listens to a host event; resolves with a function that stops listening (safe to call twice). */
export function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => void> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject(BRIDGE_UNAVAILABLE);
  const id = bridge.listen(event, handler as (event: ShellEvent<unknown>) => void);
  let listening = true;
  return Promise.resolve(() => {
    if (!listening) return;
    listening = false;
    bridge.unlisten(event, id);
  });
}

function reportHandlerError(error: unknown): void {
  if (typeof reportError === 'function') reportError(error);
  else console.error(error);
}

/**
 * An ordered stream of messages from the host during one command. Pass it as an argument value;
 * it travels as `{"__channel": id}`. Frames carry indexes from 0: one that arrives ahead of its
 * turn is held until every earlier one was delivered, and the end frame closes the channel only
 * after that. Messages that arrive before `onmessage` is set wait for it.
 */
export class Channel<T = unknown> {
  readonly id: number;
  #handler: ((message: T) => void) | null = null;
  #nextIndex = 0;
  #held = new Map<number, ChannelFrame>();
  #closed = false;

  constructor(onmessage?: (message: T) => void) {
    const bridge = shellBridge();
    // Outside the desktop no command can take the channel, so it simply never hears anything.
    this.id = bridge ? bridge.registerChannel((frame) => this.#receive(frame)) : 0;
    if (onmessage) this.onmessage = onmessage;
  }

  set onmessage(handler: ((message: T) => void) | null) {
    this.#handler = handler;
    this.#deliver();
  }

  get onmessage(): ((message: T) => void) | null {
    return this.#handler;
  }

  /** True once the end frame was reached. */
  get closed(): boolean {
    return this.#closed;
  }

  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }

  #receive(frame: ChannelFrame): void {
    const stale = frame.index < this.#nextIndex || this.#held.has(frame.index);
    if (this.#closed || stale || !Number.isInteger(frame.index)) return;
    this.#held.set(frame.index, frame);
    this.#deliver();
  }

  #deliver(): void {
    while (this.#handler) {
      const frame = this.#held.get(this.#nextIndex);
      if (!frame) return;
      this.#held.delete(this.#nextIndex);
      this.#nextIndex += 1;
      if (frame.end) {
        this.#close();
        return;
      }
      try {
        this.#handler(frame.message as T);
      } catch (error) {
        // One failing message must not stall the ones already waiting behind it.
        reportHandlerError(error);
      }
    }
  }

  #close(): void {
    this.#closed = true;
    this.#held.clear();
    shellBridge()?.unregisterChannel(this.id);
  }
}
