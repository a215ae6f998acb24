// Test double of the desktop host's side of the IPC socket, speaking the wire format of
// host/shell/README.md, plus pages (jsdom windows) that run the shell's real injected scripts.
import { readFileSync } from 'node:fs';
import { JSDOM, requestInterceptor, type DOMWindow } from 'jsdom';

const SCRIPT_DIR = new URL('../../../../../host/shell/js/', import.meta.url);

/** The text of one of the scripts the host injects, as a template with its placeholders. */
export function injectedScriptTemplate(name: 'document-start.js' | 'fetch-shim.js'): string {
  return readFileSync(new URL(name, SCRIPT_DIR), 'utf8');
}

export interface BridgeSettings {
  port: number;
  token: string;
  label: string;
  assetOrigin: string;
}

// jsdom gives a page of a custom scheme ("app://localhost") the opaque origin "null", so these
// pages stand in for the application's with an http origin; the script compares origins exactly.
export const DEFAULT_SETTINGS: BridgeSettings = {
  port: 41234,
  token: '0123456789abcdef0123456789abcdef',
  label: 'main',
  assetOrigin: 'http://app.localhost',
};

const jsonText = (text: string) => JSON.stringify(text).slice(1, -1);

/**
 * What the host injects at document start: the fetch shim followed by the document-start script,
 * with the placeholders filled the way the host fills them.
 */
export function documentStartScript(settings: BridgeSettings): string {
  return (injectedScriptTemplate('fetch-shim.js') + injectedScriptTemplate('document-start.js'))
    .replaceAll('__MOXLIN_IPC_PORT__', String(settings.port))
    .replaceAll('__MOXLIN_IPC_TOKEN__', jsonText(settings.token))
    .replaceAll('__MOXLIN_WINDOW_LABEL__', jsonText(settings.label))
    .replaceAll('__MOXLIN_ASSET_ORIGIN__', jsonText(settings.assetOrigin));
}

/** A call as the host decodes it from the page's frames. */
export type ReceivedCall =
  | { kind: 'json'; id: number; cmd: string; args: unknown; headers?: Record<string, string> }
  | { kind: 'bytes'; id: number; cmd: string; headers: Record<string, string>; body: Uint8Array; frames: number };

function bytesOfFrame(data: unknown): Uint8Array {
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(data as ArrayBuffer);
}

/**
 * Reads the page's frames as the host does: a text frame is a call; one that announces a raw
 * body (`body`: its length) owns the binary frames after it until that many bytes came.
 */
function decodeCalls(sent: unknown[]): ReceivedCall[] {
  const calls: ReceivedCall[] = [];
  let i = 0;
  while (i < sent.length) {
    const frame = sent[i++];
    if (typeof frame !== 'string') throw new Error('the page sent a binary frame that no header announced');
    const call = JSON.parse(frame) as { id: number; cmd: string; args: unknown; headers?: Record<string, string>; body?: number };
    if (typeof call.body !== 'number') {
      calls.push({ kind: 'json', id: call.id, cmd: call.cmd, args: call.args, ...(call.headers ? { headers: call.headers } : {}) });
      continue;
    }
    const body = new Uint8Array(call.body);
    let received = 0;
    let frames = 0;
    while (received < call.body) {
      const part = sent[i++];
      if (part === undefined || typeof part === 'string') throw new Error(`the body of call ${call.id} ended after ${received} bytes`);
      const bytes = bytesOfFrame(part);
      body.set(bytes, received);
      received += bytes.byteLength;
      frames += 1;
    }
    calls.push({ kind: 'bytes', id: call.id, cmd: call.cmd, headers: call.headers ?? {}, body, frames });
  }
  return calls;
}

type Listener = ((event: { data?: unknown; code?: number }) => void) | null;

/** The part of the browser's WebSocket the bridge uses. */
class FakeSocket {
  binaryType = 'blob';
  onopen: Listener = null;
  onmessage: Listener = null;
  onclose: Listener = null;
  readonly sent: unknown[] = [];

  constructor(readonly url: string) {}

  send(data: unknown): void {
    this.sent.push(data);
  }

  close(): void {
    this.onclose?.({ code: 1000 });
  }
}

export class FakeIpcHost {
  readonly sockets: FakeSocket[] = [];

  /** A WebSocket class to install on a page; every socket it makes connects to this host. */
  socketClass(): typeof FakeSocket {
    const sockets = this.sockets;
    return class extends FakeSocket {
      constructor(url: string) {
        super(url);
        sockets.push(this);
      }
    };
  }

  get socket(): FakeSocket {
    const socket = this.sockets[0];
    if (!socket || this.sockets.length > 1) throw new Error(`expected one socket, the page opened ${this.sockets.length}`);
    return socket;
  }

  /** Completes the handshake. */
  accept(): void {
    this.socket.onopen?.({});
  }

  /** Every call the page sent so far, decoded. */
  calls(): ReceivedCall[] {
    return decodeCalls(this.socket.sent);
  }

  lastCall(): ReceivedCall {
    const call = this.calls().at(-1);
    if (!call) throw new Error('the page sent no call');
    return call;
  }

  sendText(frame: object | string): void {
    this.socket.onmessage?.({ data: typeof frame === 'string' ? frame : JSON.stringify(frame) });
  }

  sendBinary(frame: ArrayBuffer): void {
    this.socket.onmessage?.({ data: frame });
  }

  reply(id: number, ok: unknown): void {
    this.sendText({ id, ok });
  }

  fail(id: number, err: string): void {
    this.sendText({ id, err });
  }

  /** A raw result as the host sends it: a header announcing the length, then the bytes alone. */
  replyBytes(id: number, bytes: Uint8Array): void {
    this.sendRaw({ id }, bytes);
  }

  sendRaw(header: object, bytes: Uint8Array): void {
    this.sendText({ ...header, body: bytes.byteLength });
    this.sendBinary(bytes.slice().buffer);
  }

  emit(event: string, payload: unknown): void {
    this.sendText({ event, payload });
  }

  channelMessage(channel: number, index: number, message: unknown): void {
    this.sendText({ channel, index, message });
  }

  channelBytes(channel: number, index: number, bytes: Uint8Array): void {
    this.sendRaw({ channel, index }, bytes);
  }

  endChannel(channel: number, index: number): void {
    this.sendText({ channel, index, end: true });
  }

  /** The host went away (or refused the token with 1008). */
  drop(code = 1008): void {
    this.socket.onclose?.({ code });
  }
}

export interface Page {
  window: DOMWindow;
  host: FakeIpcHost;
}

function runDocumentStart(window: DOMWindow, settings: BridgeSettings): FakeIpcHost {
  const host = new FakeIpcHost();
  Object.assign(window, { WebSocket: host.socketClass() });
  window.eval(documentStartScript(settings));
  return host;
}

/** A top-level page at `url` after the document-start script ran in it. */
export function openPage(url = 'http://app.localhost/', settings: Partial<BridgeSettings> = {}): Page {
  const { window } = new JSDOM('<!doctype html><html><body></body></html>', { url, runScripts: 'outside-only' });
  return { window, host: runDocumentStart(window, { ...DEFAULT_SETTINGS, ...settings }) };
}

/** A subframe at `frameUrl` inside a top-level page at `url`, with the script run in the frame. */
export async function openSubframe(url: string, frameUrl: string): Promise<Page> {
  const resources = {
    interceptors: [requestInterceptor(() => new Response('<!doctype html><p>frame</p>', { headers: { 'content-type': 'text/html' } }))],
  };
  const dom = new JSDOM(`<!doctype html><iframe src="${frameUrl}"></iframe>`, { url, runScripts: 'outside-only', resources });
  const iframe = dom.window.document.querySelector('iframe')!;
  await new Promise((resolve) => iframe.addEventListener('load', resolve, { once: true }));
  const frame = iframe.contentWindow as unknown as DOMWindow;
  return { window: frame, host: runDocumentStart(frame, DEFAULT_SETTINGS) };
}

/**
 * Makes the page's marker and bridge visible to the application modules under test, which read
 * them from the global object. Import those modules after this (and after vi.resetModules()).
 * Returns the clean-up.
 */
export function exposeToApplication(window: DOMWindow): () => void {
  const names = ['__MOXLIN_DESKTOP__', '__MOXLIN_IPC__'] as const;
  for (const name of names) {
    Object.defineProperty(globalThis, name, { value: (window as unknown as Record<string, unknown>)[name], configurable: true });
  }
  return () => {
    for (const name of names) delete (globalThis as Record<string, unknown>)[name];
  };
}
