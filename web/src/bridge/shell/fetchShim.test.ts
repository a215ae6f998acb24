// The shell's fetch shim (host/shell/js/fetch-shim.js) in a bare global scope with a scripted
// XMLHttpRequest, as a page or a worker would run it.
import { createContext, runInContext } from 'node:vm';
import { describe, expect, it, vi } from 'vitest';
import { injectedScriptTemplate } from './testing/fakeHost';

const SHIM = injectedScriptTemplate('fetch-shim.js');

interface Answer {
  status?: number;
  statusText?: string;
  headers?: string;
  body?: number[] | string;
  responseURL?: string;
}

/** Records what the shim asks for; the test answers each request. */
class ScriptedXhr {
  static made: ScriptedXhr[] = [];
  method = '';
  url = '';
  requestHeaders: Record<string, string> = {};
  sentBody: unknown = undefined;
  responseType = '';
  status = 0;
  statusText = '';
  response: ArrayBuffer | null = null;
  responseURL = '';
  aborted = false;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  ontimeout: (() => void) | null = null;
  onabort: (() => void) | null = null;
  #headers = '';

  constructor() {
    ScriptedXhr.made.push(this);
  }
  open(method: string, url: string) {
    this.method = method;
    this.url = url;
  }
  setRequestHeader(name: string, value: string) {
    this.requestHeaders[name] = value;
  }
  send(body: unknown) {
    this.sentBody = body;
  }
  abort() {
    this.aborted = true;
    this.onabort?.();
  }
  getAllResponseHeaders() {
    return this.#headers;
  }
  answer({ status = 200, statusText = 'OK', headers = '', body = [], responseURL = '' }: Answer) {
    this.status = status;
    this.statusText = statusText;
    this.#headers = headers;
    this.response = typeof body === 'string' ? new TextEncoder().encode(body).buffer : Uint8Array.from(body).buffer;
    this.responseURL = responseURL;
    this.onload?.();
  }
  failNetwork() {
    this.onerror?.();
  }
}

type Fetch = (input: unknown, init?: RequestInit) => Promise<Response>;

/** A global scope with the shim loaded: a page (document base) or a worker (location only). */
function scopeWithShim(where: { baseURI: string } | { workerUrl: string }) {
  ScriptedXhr.made = [];
  const nativeFetch = vi.fn(async () => new Response('from the network'));
  const scope: Record<string, unknown> = {
    fetch: nativeFetch,
    XMLHttpRequest: ScriptedXhr,
    URL,
    Request,
    Response,
    Headers,
    DOMException,
    ...('baseURI' in where
      ? { document: { baseURI: where.baseURI }, location: { href: where.baseURI } }
      : { location: { href: where.workerUrl } }),
  };
  scope.self = scope;
  createContext(scope);
  runInContext(SHIM, scope);
  return { fetch: scope.fetch as Fetch, nativeFetch, scope };
}

/** Lets the shim reach xhr.send (the request body is read asynchronously first). */
async function sentRequest(): Promise<ScriptedXhr> {
  await vi.waitFor(() => expect(ScriptedXhr.made.at(-1)?.sentBody).not.toBeUndefined());
  return ScriptedXhr.made.at(-1)!;
}

describe('fetch of the asset origin', () => {
  it('answers through XMLHttpRequest with a real Response', async () => {
    const { fetch, nativeFetch } = scopeWithShim({ baseURI: 'app://localhost/p/1a2b3c4d/chat' });
    const pending = fetch('/media/strings.json');
    const xhr = await sentRequest();
    expect([xhr.method, xhr.url, xhr.responseType]).toEqual(['GET', 'app://localhost/media/strings.json', 'arraybuffer']);
    xhr.answer({ headers: 'Content-Type: application/json\r\nX-Build: 7\r\n', body: '{"hello":"world"}' });

    const response = await pending;
    expect(response).toBeInstanceOf(Response);
    expect([response.status, response.ok, response.url]).toEqual([200, true, 'app://localhost/media/strings.json']);
    expect(response.headers.get('x-build')).toBe('7');
    expect(await response.json()).toEqual({ hello: 'world' });
    expect(nativeFetch).not.toHaveBeenCalled();
  });

  it.each([
    ['/media/rnnoise.wasm', '', 'application/wasm'],
    ['/assets/worker.mjs', '', 'text/javascript'],
    ['/media/rnnoise.wasm', 'Content-Type: application/wasm\r\n', 'application/wasm'],
    ['/media/model.bin', 'Content-Type: application/octet-stream\r\n', 'application/octet-stream'],
    ['/media/unknown', '', null],
  ])('gives %s with headers %j the content type %s', async (path, headers, expected) => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const pending = fetch(`app://localhost${path}`);
    (await sentRequest()).answer({ headers, body: [0, 97, 115, 109] });
    expect((await pending).headers.get('content-type')).toBe(expected);
  });

  it('sends the method, headers and body of the request', async () => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const pending = fetch(new Request('app://localhost/echo', { method: 'POST', headers: { 'x-kind': 'probe' }, body: 'abc' }));
    const xhr = await sentRequest();
    expect(xhr.method).toBe('POST');
    expect(xhr.requestHeaders).toMatchObject({ 'x-kind': 'probe' });
    expect(Array.from(new Uint8Array(xhr.sentBody as ArrayBuffer))).toEqual([97, 98, 99]);
    xhr.answer({ status: 201, statusText: 'Created' });
    expect((await pending).status).toBe(201);
  });

  it.each([
    ['a 404 status', { status: 404, statusText: 'Not Found', body: 'missing' }, 404, 'missing'],
    ['a 204 status', { status: 204, statusText: 'No Content' }, 204, ''],
  ])('passes %s through as a Response', async (_, answer, status, text) => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const pending = fetch('app://localhost/x');
    (await sentRequest()).answer(answer);
    const response = await pending;
    expect(response.status).toBe(status);
    expect(await response.text()).toBe(text);
  });

  it('gives a HEAD request a response without a body', async () => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const pending = fetch('app://localhost/index.html', { method: 'HEAD' });
    (await sentRequest()).answer({ headers: 'Content-Type: text/html\r\n', body: '<html>' });
    expect((await pending).body).toBeNull();
  });

  it.each([
    ['a network error', (xhr: ScriptedXhr) => xhr.failNetwork()],
    ['status 0', (xhr: ScriptedXhr) => xhr.answer({ status: 0, statusText: '' })],
  ])('rejects like fetch on %s', async (_, fail) => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const pending = fetch('app://localhost/gone');
    fail(await sentRequest());
    await expect(pending).rejects.toThrow(new TypeError('Failed to fetch'));
  });

  it('honours an abort signal before and during the request', async () => {
    const { fetch } = scopeWithShim({ baseURI: 'app://localhost/' });
    const early = new AbortController();
    early.abort();
    await expect(fetch('app://localhost/a', { signal: early.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(ScriptedXhr.made).toHaveLength(0);

    const late = new AbortController();
    const pending = fetch('app://localhost/b', { signal: late.signal });
    const xhr = await sentRequest();
    late.abort();
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' });
    expect(xhr.aborted).toBe(true);
  });
});

describe('other addresses and workers', () => {
  it.each([
    'https://api.example.test/v1/me',
    'http://app.localhost/index.html',
    'app://elsewhere/x',
    'http://[::1',
  ])('leaves %s to the native fetch', async (url) => {
    const { fetch, nativeFetch } = scopeWithShim({ baseURI: 'https://example.test/' });
    const init = { method: 'GET' };
    await fetch(url, init);
    expect(nativeFetch).toHaveBeenCalledWith(url, init);
    expect(ScriptedXhr.made).toHaveLength(0);
  });

  it('resolves relative addresses in a worker against the worker script, and loads only once', async () => {
    const { fetch, scope } = scopeWithShim({ workerUrl: 'app://localhost/assets/taskStore.worker-1a2b.js' });
    runInContext(SHIM, scope);
    expect(scope.fetch).toBe(fetch);

    const pending = fetch('../media/model.wasm');
    (await sentRequest()).answer({ body: [0, 97, 115, 109] });
    expect((await pending).url).toBe('app://localhost/media/model.wasm');
    expect(ScriptedXhr.made).toHaveLength(1);
  });
});
