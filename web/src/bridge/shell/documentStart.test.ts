// The shell's injected document-start script (host/shell/js/document-start.js), run in jsdom
// pages against a fake host socket.
import { describe, expect, it, vi } from 'vitest';
import { JSDOM, type DOMWindow } from 'jsdom';
import type { ShellBridge } from './core';
import {
  DEFAULT_SETTINGS,
  documentStartScript,
  openPage,
  openSubframe,
  type BridgeSettings,
  type Page,
} from './testing/fakeHost';

const CLOSED = 'The desktop bridge is closed.';

const bridgeOf = (window: DOMWindow) => (window as unknown as { __MOXLIN_IPC__?: ShellBridge }).__MOXLIN_IPC__;
const markerOf = (window: DOMWindow) => (window as unknown as { __MOXLIN_DESKTOP__?: boolean }).__MOXLIN_DESKTOP__;

function connectedPage(settings: Partial<BridgeSettings> = {}): Page & { bridge: ShellBridge } {
  const page = openPage('http://app.localhost/', settings);
  page.host.accept();
  return { ...page, bridge: bridgeOf(page.window)! };
}

describe('where the bridge exists', () => {
  it.each([
    ['the asset origin', 'http://app.localhost/signin', {}, true],
    // Any local user's server on port 80, not the application, where the origin is app://localhost.
    ['the http form of a custom-scheme asset origin', 'http://app.localhost/signin', { assetOrigin: 'app://localhost' }, false],
    ['an asset origin that the page origin equals', 'https://assets.test/p/1', { assetOrigin: 'https://assets.test' }, true],
    ['another web site', 'https://evil.example/', {}, false],
    ['a host that only starts like the asset host', 'http://app.localhost.evil.example/', {}, false],
    ['plain loopback', 'http://localhost/', {}, false],
    ['https form of the asset host', 'https://app.localhost/', {}, false],
  ])('on %s (%s): %s', (_, url, settings, defined) => {
    const { window, host } = openPage(url, settings);
    expect(bridgeOf(window) !== undefined).toBe(defined);
    expect(markerOf(window) === true).toBe(defined);
    // Nothing at all happens elsewhere: no socket, so the token never leaves the script.
    expect(host.sockets.length).toBe(defined ? 1 : 0);
  });

  it('does nothing in a subframe of the asset origin', async () => {
    const { window, host } = await openSubframe('http://app.localhost/', '/frame');
    expect(window.location.origin).toBe('http://app.localhost');
    expect(bridgeOf(window)).toBeUndefined();
    expect(markerOf(window)).toBeUndefined();
    expect(host.sockets).toHaveLength(0);
  });

  it('connects to the loopback port with the token and reads raw frames as ArrayBuffers', () => {
    const { host } = openPage();
    expect(host.socket.url).toBe(`ws://127.0.0.1:${DEFAULT_SETTINGS.port}/?token=${DEFAULT_SETTINGS.token}`);
    expect(host.socket.binaryType).toBe('arraybuffer');
  });

  it('defines a fixed marker and a frozen, hidden bridge that does not carry the token', () => {
    const { window } = openPage('http://app.localhost/', { label: 'call-acct-meet' });
    const bridge = bridgeOf(window)!;
    expect(Object.isFrozen(bridge)).toBe(true);
    expect(Object.keys(window)).not.toContain('__MOXLIN_IPC__');
    window.eval('try { window.__MOXLIN_DESKTOP__ = false; window.__MOXLIN_IPC__ = {}; } catch (_) {}');
    expect(markerOf(window)).toBe(true);
    expect(bridgeOf(window)).toBe(bridge);
    expect(bridge.windowLabel).toBe('call-acct-meet');
    expect(bridge.webviewLabel).toBe('call-acct-meet');
    expect(JSON.stringify(Object.values(bridge))).not.toContain(DEFAULT_SETTINGS.token);
  });
});

describe('calls', () => {
  it('holds calls until the socket opens, then sends them in order', async () => {
    const { window, host } = openPage();
    const bridge = bridgeOf(window)!;
    const first = bridge.invoke('first', { a: 1 });
    const second = bridge.invoke('second');
    expect(host.socket.sent).toHaveLength(0);

    host.accept();
    expect(host.calls()).toEqual([
      { kind: 'json', id: 1, cmd: 'first', args: { a: 1 } },
      { kind: 'json', id: 2, cmd: 'second', args: {} },
    ]);
    // Replies are matched by id, whatever their order.
    host.reply(2, 'two');
    host.reply(1, { one: true });
    await expect(first).resolves.toEqual({ one: true });
    await expect(second).resolves.toBe('two');
  });

  it('rejects with the host sentence itself', async () => {
    const { host, bridge } = connectedPage();
    const call = bridge.invoke('clipboard_image');
    host.fail(host.lastCall().id, 'No clipboard image');
    await expect(call).rejects.toBe('No clipboard image');
  });

  it('resolves a command without a result with null', async () => {
    const { host, bridge } = connectedPage();
    const call = bridge.invoke('open_external', { url: 'https://example.com/' });
    host.reply(host.lastCall().id, null);
    await expect(call).resolves.toBeNull();
  });

  const chunk = Uint8Array.from([0, 1, 2, 250, 251, 252, 253, 9]);
  it.each([
    ['an ArrayBuffer', () => chunk.slice().buffer, chunk],
    ['a view into part of a buffer', () => chunk.subarray(2, 6), chunk.subarray(2, 6)],
    ['a DataView', () => new DataView(chunk.buffer, 1, 3), chunk.subarray(1, 4)],
  ])('sends raw bytes from %s as a header frame and the body after it', (_, body, expected) => {
    const { host, bridge } = connectedPage();
    const headers = { 'x-moxlin-upload-url': 'https://storage.test/u?id=1', 'x-moxlin-upload-range': 'bytes 0-3/*' };
    void bridge.invoke('upload_chunk', body(), { headers });

    expect(JSON.parse(host.socket.sent[0] as string)).toEqual({ id: 1, cmd: 'upload_chunk', headers, body: expected.length });
    const call = host.lastCall();
    expect(call).toMatchObject({ kind: 'bytes', id: 1, cmd: 'upload_chunk', headers });
    expect(call.kind === 'bytes' && Array.from(call.body)).toEqual(Array.from(expected));
  });

  const MiB = 1024 * 1024;
  const counting = (size: number) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = i % 251;
    return bytes;
  };
  it.each([
    [0, 0],
    [1, 1],
    [8 * MiB, 8],
    [8 * MiB + 1, 9],
  ])('sends a body of %i bytes in %i frames that are views of the caller\'s buffer', (size, frames) => {
    const { host, bridge } = connectedPage();
    const body = counting(size);
    void bridge.invoke('upload_chunk', body, { headers: { 'x-test': 'size' } });

    const call = host.lastCall();
    expect(call.kind === 'bytes' && call.frames).toBe(frames);
    expect(call.kind === 'bytes' && Buffer.compare(call.body, body)).toBe(0);
    // No combined copy: every body frame reads the caller's own memory.
    for (const frame of host.socket.sent.slice(1)) expect((frame as Uint8Array).buffer).toBe(body.buffer);
  });

  it.each([0, 1, 8 * MiB, 8 * MiB + 1])('resolves a raw result of %i bytes with the very ArrayBuffer that arrived', async (size) => {
    const { host, bridge } = connectedPage();
    const call = bridge.invoke('test_bytes', { size });
    const arrived = counting(size).buffer;
    host.sendText({ id: host.lastCall().id, body: size });
    host.sendBinary(arrived);
    await expect(call).resolves.toBe(arrived);
  });

  it('holds a copy of raw bytes written before the socket opens', () => {
    const { window, host } = openPage();
    const body = Uint8Array.from([1, 2, 3]);
    void bridgeOf(window)!.invoke('upload_chunk', body, { headers: {} });
    body.fill(0);
    host.accept();
    expect(Array.from((host.lastCall() as { body: Uint8Array }).body)).toEqual([1, 2, 3]);
  });

  it('sends headers with a JSON call that carries them, such as an upload status query', () => {
    const { host, bridge } = connectedPage();
    const headers = { 'x-moxlin-upload-range': 'bytes */10' };
    void bridge.invoke('upload_chunk', null as unknown as Record<string, unknown>, { headers });
    expect(host.lastCall()).toEqual({ kind: 'json', id: 1, cmd: 'upload_chunk', args: null, headers });
  });

  it('refuses arguments that are not JSON without sending anything or losing later calls', async () => {
    const { host, bridge } = connectedPage();
    await expect(bridge.invoke('open_external', { url: 1n })).rejects.toBe(
      'The arguments of open_external cannot be sent to the desktop host.',
    );
    await expect(bridge.invoke('' as string)).rejects.toBe('A command name is required.');
    expect(host.socket.sent).toHaveLength(0);

    const next = bridge.invoke('screen_permission_status');
    host.reply(host.lastCall().id, true);
    await expect(next).resolves.toBe(true);
  });

  it('ignores frames it cannot read and keeps answering', async () => {
    const { host, bridge } = connectedPage();
    const call = bridge.invoke('store_managed_updates');
    const id = host.lastCall().id;
    host.sendText('not json');
    host.sendText('[1, 2]');
    host.sendText({ id: id + 100, ok: 'for nobody' });
    host.sendBinary(Uint8Array.from([1, 0]).buffer); // no header announced it
    host.sendText({ id, body: 5 });
    host.sendBinary(Uint8Array.from([1, 2]).buffer); // not the length announced
    host.sendText({ id, body: 2 });
    host.emit('desktop-check-update', null); // the header's body never came
    host.sendBinary(Uint8Array.from([1, 2]).buffer);
    host.reply(id, false);
    await expect(call).resolves.toBe(false);
  });

  it('rejects every waiting call, and every later one, once the socket closes', async () => {
    const { window, host } = openPage();
    const bridge = bridgeOf(window)!;
    const queued = bridge.invoke('before_open');
    host.accept();
    const sent = bridge.invoke('after_open');
    host.drop();

    await expect(queued).rejects.toBe(CLOSED);
    await expect(sent).rejects.toBe(CLOSED);
    await expect(bridge.invoke('later')).rejects.toBe(CLOSED);
    expect(host.socket.sent).toHaveLength(2);
  });

  it('rejects calls when the socket cannot even be created', async () => {
    const { window } = new JSDOM('', { url: 'http://app.localhost/', runScripts: 'outside-only' });
    Object.assign(window, {
      WebSocket: class {
        constructor() {
          throw new window.DOMException('Refused by the page policy.', 'SecurityError');
        }
      },
    });
    window.eval(documentStartScript(DEFAULT_SETTINGS));
    await expect(bridgeOf(window)!.invoke('anything')).rejects.toBe(CLOSED);
  });
});

describe('events', () => {
  it('hands each event to its listeners until they unlisten', () => {
    const { host, bridge } = connectedPage();
    const first = vi.fn();
    const second = vi.fn();
    const firstId = bridge.listen('desktop-sign-in-url', first);
    bridge.listen('desktop-sign-in-url', second);

    host.emit('desktop-sign-in-url', 'https://example.com/signin');
    host.emit('desktop-check-update', null);
    bridge.unlisten('desktop-sign-in-url', firstId);
    host.emit('desktop-sign-in-url', 'https://example.com/again');

    expect(first.mock.calls).toEqual([[{ event: 'desktop-sign-in-url', payload: 'https://example.com/signin' }]]);
    expect(second.mock.calls.map(([e]) => e.payload)).toEqual(['https://example.com/signin', 'https://example.com/again']);
  });

  it('keeps delivering to other listeners when one throws, and reports the error', () => {
    const { window, host, bridge } = connectedPage();
    const reported = vi.fn();
    Object.assign(window, { reportError: reported });
    const failure = new Error('listener broke');
    bridge.listen('screen-capture-ended', () => {
      throw failure;
    });
    const after = vi.fn();
    bridge.listen('screen-capture-ended', after);

    host.emit('screen-capture-ended', 7);
    expect(after).toHaveBeenCalledWith({ event: 'screen-capture-ended', payload: 7 });
    expect(reported).toHaveBeenCalledWith(failure);
  });
});

describe('channel frames', () => {
  it('routes JSON, raw and end frames to the channel they name, as they arrive', () => {
    const { host, bridge } = connectedPage();
    const frames = vi.fn();
    const other = vi.fn();
    const id = bridge.registerChannel(frames);
    bridge.registerChannel(other);

    host.channelMessage(id, 1, { late: true });
    host.channelBytes(id, 0, Uint8Array.from([5, 6]));
    host.endChannel(id, 2);
    bridge.unregisterChannel(id);
    host.channelMessage(id, 3, 'after unregister');

    expect(other).not.toHaveBeenCalled();
    const received = frames.mock.calls.map(([frame]) => frame);
    expect(received).toHaveLength(3);
    expect(received[0]).toEqual({ index: 1, message: { late: true } });
    expect(received[1].index).toBe(0);
    expect(Array.from(new Uint8Array(received[1].message))).toEqual([5, 6]);
    expect(received[2]).toEqual({ index: 2, end: true });
  });
});
