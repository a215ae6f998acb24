// invoke, listen and Channel over the real document-start script and a fake host.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { exposeToApplication, openPage, type FakeIpcHost } from './testing/fakeHost';

type Core = typeof import('./core');

let hide: (() => void) | undefined;

afterEach(() => {
  hide?.();
  hide = undefined;
});

/** A fresh copy of core.ts in a desktop page whose socket is open. */
async function desktop(): Promise<{ core: Core; host: FakeIpcHost }> {
  const { window, host } = openPage();
  host.accept();
  hide = exposeToApplication(window);
  vi.resetModules();
  return { core: await import('./core'), host };
}

async function browser(): Promise<Core> {
  vi.resetModules();
  return import('./core');
}

describe('in a browser', () => {
  it('is not desktop and refuses every call with one sentence', async () => {
    const core = await browser();
    expect(core.isDesktop()).toBe(false);
    await expect(core.invoke('open_external', { url: 'https://example.com/' })).rejects.toBe(core.BRIDGE_UNAVAILABLE);
    await expect(core.listen('desktop-check-update', () => {})).rejects.toBe(core.BRIDGE_UNAVAILABLE);
    expect(core.BRIDGE_UNAVAILABLE).toBe('The desktop bridge is not available in this browser.');
    expect(() => new core.Channel()).not.toThrow();
  });
});

describe('invoke', () => {
  it('resolves with the result and rejects with the host sentence unchanged', async () => {
    const { core, host } = await desktop();
    expect(core.isDesktop()).toBe(true);

    const ok = core.invoke<{ uid: string }>('browser_sign_in', { provider: 'github' });
    expect(host.lastCall()).toEqual({ kind: 'json', id: 1, cmd: 'browser_sign_in', args: { provider: 'github' } });
    host.reply(1, { uid: 'u1' });
    await expect(ok).resolves.toEqual({ uid: 'u1' });

    const missing = core.invoke('capture_sources');
    host.fail(host.lastCall().id, 'Not available in this build yet.');
    await expect(missing).rejects.toBe('Not available in this build yet.');
  });

  it('sends raw bytes with their headers', async () => {
    const { core, host } = await desktop();
    void core.invoke('upload_chunk', Uint8Array.from([1, 2, 3]), { headers: { 'x-moxlin-upload-range': 'bytes 0-2/3' } });
    expect(host.lastCall()).toMatchObject({ kind: 'bytes', cmd: 'upload_chunk', headers: { 'x-moxlin-upload-range': 'bytes 0-2/3' } });
  });
});

describe('listen', () => {
  it('resolves to an unlisten function that stops delivery and may be called twice', async () => {
    const { core, host } = await desktop();
    const handler = vi.fn();
    const unlisten = await core.listen<{ id: string; returned: boolean }>('desktop-checkout-closed', handler);

    host.emit('desktop-checkout-closed', { id: 'c1', returned: true });
    unlisten();
    unlisten();
    host.emit('desktop-checkout-closed', { id: 'c2', returned: false });

    expect(handler.mock.calls).toEqual([[{ event: 'desktop-checkout-closed', payload: { id: 'c1', returned: true } }]]);
  });
});

describe('Channel', () => {
  it('travels as a callback reference inside the arguments', async () => {
    const { core, host } = await desktop();
    const frames = new core.Channel();
    const audio = new core.Channel();
    void core.invoke('start_capture', { kind: 'screen', sourceId: 's1', frames, audio, shareAudio: false });
    expect(audio.id).not.toBe(frames.id);
    expect(host.lastCall()).toMatchObject({ args: { frames: { __channel: frames.id }, audio: { __channel: audio.id } } });
  });

  it.each([
    ['in order', [0, 1, 2, 3]],
    ['reversed', [3, 2, 1, 0]],
    ['end first, the rest mixed', [3, 1, 0, 2]],
    ['with a duplicate', [1, 0, 1, 2, 0, 3]],
  ])('delivers messages by index and closes after all of them: %s', async (_, arrival) => {
    const { core, host } = await desktop();
    const delivered: unknown[] = [];
    const channel = new core.Channel<string>((message) => delivered.push(message));
    const END = 3;
    let endSent = false;
    for (const index of arrival) {
      endSent ||= index === END;
      if (index === END) host.endChannel(channel.id, END);
      else host.channelMessage(channel.id, index, `m${index}`);
      // The channel closes exactly when everything before the end was delivered.
      expect(channel.closed).toBe(endSent && delivered.length === END);
    }
    expect(delivered).toEqual(['m0', 'm1', 'm2']);
    expect(channel.closed).toBe(true);

    host.channelMessage(channel.id, 4, 'after the end');
    expect(delivered).toHaveLength(3);
  });

  it('holds messages until a handler is set and hands raw messages over as ArrayBuffers', async () => {
    const { core, host } = await desktop();
    const channel = new core.Channel<ArrayBuffer>();
    host.channelBytes(channel.id, 1, Uint8Array.from([2]));
    host.channelBytes(channel.id, 0, Uint8Array.from([1]));

    const delivered: number[][] = [];
    channel.onmessage = (message) => delivered.push(Array.from(new Uint8Array(message)));
    expect(delivered).toEqual([[1], [2]]);
  });

  it('keeps delivering when the handler throws on one message', async () => {
    const { core, host } = await desktop();
    const reported = vi.spyOn(console, 'error').mockImplementation(() => {});
    const delivered: number[] = [];
    const channel = new core.Channel<number>((n) => {
      delivered.push(n);
      if (n === 0) throw new Error('bad frame');
    });
    host.channelMessage(channel.id, 1, 1);
    host.channelMessage(channel.id, 0, 0);
    expect(delivered).toEqual([0, 1]);
    expect(reported).toHaveBeenCalledTimes(1);
    reported.mockRestore();
  });
});
