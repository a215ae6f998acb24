// Desktop behaviours built on the bridge, over the real document-start script and a fake host:
// command arguments on the wire, listeners that outlive their component, checkout outcomes,
// clipboard screenshots and the feedback screenshot's limits.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { exposeToApplication, openPage, type FakeIpcHost } from './shell/testing/fakeHost';
import { ClipboardScreenshots, type ScreenshotDeps } from './clipboardScreenshots';
import { takeFeedbackScreenshot } from './feedbackScreenshot';

let hide: (() => void) | undefined;
afterEach(() => {
  hide?.();
  hide = undefined;
  vi.useRealTimers();
});

async function desktop() {
  const { window, host } = openPage('http://app.localhost/', { label: 'main' });
  host.accept();
  hide = exposeToApplication(window);
  vi.resetModules();
  return {
    host,
    commands: await import('./commands'),
    hostEvents: await import('./hostEvents'),
    checkout: await import('./checkout'),
    core: await import('./shell/core'),
  };
}

const lastArgs = (host: FakeIpcHost) => host.lastCall();

describe('commands on the wire', () => {
  const chunk = new Uint8Array([1, 2, 3]);
  it.each<[string, (c: typeof import('./commands')) => Promise<unknown>, object]>([
    ['open_external', (c) => c.openExternal('https://example.com/'), { args: { url: 'https://example.com/' } }],
    [
      'upload_chunk',
      (c) => c.uploadChunk(chunk, 'https://storage.test/s1', 'bytes 0-2/3'),
      { kind: 'bytes', headers: { 'x-moxlin-upload-url': 'https://storage.test/s1', 'x-moxlin-upload-range': 'bytes 0-2/3' }, body: chunk },
    ],
    [
      'store_notification',
      (c) => c.storeNotification({ title: 'Ada', body: 'b'.repeat(300), path: '/files', sound: false }),
      { args: { title: 'Ada', body: 'b'.repeat(240), path: '/files', sound: false } },
    ],
    [
      'start_capture',
      async (c) => {
        const { Channel } = await import('./shell/core');
        return c.startCapture({ kind: 'window', sourceId: 'w1', frames: new Channel(), audio: new Channel(), shareAudio: true });
      },
      { args: { kind: 'window', sourceId: 'w1', frames: { __channel: 1 }, audio: { __channel: 2 }, shareAudio: true } },
    ],
    [
      'open_call_window',
      (c) => c.openCallWindow({ project: '1a2b3c4d', meeting: 'm1', account: 'u1', mic: true, cam: false, compact: true }),
      { args: { project: '1a2b3c4d', meeting: 'm1', account: 'u1', mic: true, cam: false, compact: true } },
    ],
    ['report_update_failure', (c) => c.reportUpdateFailure('restart', 'x'), { args: { phase: 'restart', detail: 'x' } }],
  ])('%s', async (cmd, call, expected) => {
    const { host, commands } = await desktop();
    void call(commands).catch(() => undefined);
    await vi.waitFor(() => expect(host.calls().length).toBe(1));
    expect(lastArgs(host)).toMatchObject({ cmd, ...expected });
  });

  it('turns a cancelled browser sign-in into the popup-closed code and passes other refusals on', async () => {
    const { host, commands } = await desktop();
    const cancelled = commands.browserSignIn('github');
    expect(lastArgs(host)).toMatchObject({ cmd: 'browser_sign_in', args: { provider: 'github' } });
    host.fail(1, 'Sign-in cancelled');
    await expect(cancelled).rejects.toMatchObject({ code: 'auth/popup-closed-by-user' });
    const refused = commands.browserSignIn('google');
    host.fail(2, 'Sign-in is already in progress.');
    await expect(refused).rejects.toBe('Sign-in is already in progress.');
  });

  it('gives a failed call-window resize its own sentence', async () => {
    const { host, commands } = await desktop();
    const resizing = commands.setCallCompact(true);
    host.fail(1, 'No such window');
    await expect(resizing).rejects.toBe('The call window could not be resized.');
  });
});

describe('host event listeners', () => {
  it('stops a listener whose component went away before listening finished', async () => {
    const { hostEvents } = await desktop();
    let resolveListen!: (stop: () => void) => void;
    const stop = vi.fn();
    const cleanup = hostEvents.subscribeWhileMounted(() => new Promise((resolve) => (resolveListen = resolve)));
    cleanup();
    resolveListen(stop);
    await Promise.resolve();
    await Promise.resolve();
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('delivers payloads while mounted and nothing after', async () => {
    const { host, hostEvents, core } = await desktop();
    const seen: unknown[] = [];
    const cleanup = hostEvents.subscribeWhileMounted(() => core.listen('desktop-media-setup', (e) => seen.push(e.payload)));
    await Promise.resolve();
    await Promise.resolve();
    host.emit('desktop-media-setup', 1);
    cleanup();
    host.emit('desktop-media-setup', 2);
    expect(seen).toEqual([1]);
  });
});

describe('checkout', () => {
  const request = { project: '1a2b3c4d', kind: 'billing' as const, url: 'https://pay.test/c/1' };

  it.each([
    [{ returned: true }, 'u1', 'returned'],
    [{ returned: false }, 'u1', 'closed'],
    [{}, 'u1', 'closed'],
    [{ returned: true }, 'u2', 'account-changed'],
  ])('a window closed with %j, tab account now %s: %s', async (payload, accountAfter, outcome) => {
    const { host, checkout } = await desktop();
    let account = 'u1';
    const running = checkout.runCheckout(request, { tabAccount: () => account, newId: () => 'c-1' });
    await vi.waitFor(() => expect(host.calls().length).toBe(1));
    expect(lastArgs(host)).toMatchObject({ cmd: 'open_checkout', args: { id: 'c-1', ...request } });
    // Closed before the command even answered: the listener was in place first.
    host.emit('desktop-checkout-closed', { id: 'other', returned: true });
    account = accountAfter;
    host.emit('desktop-checkout-closed', { id: 'c-1', ...payload });
    host.reply(1, null);
    await expect(running).resolves.toBe(outcome);
  });

  it('rejects with the host sentence when the window cannot open, and navigates in a browser', async () => {
    const { host, checkout } = await desktop();
    const running = checkout.runCheckout(request, { newId: () => 'c-2' });
    await vi.waitFor(() => expect(host.calls().length).toBe(1));
    host.fail(1, 'This payment address is not allowed.');
    await expect(running).rejects.toBe('This payment address is not allowed.');

    const navigate = vi.fn();
    await expect(checkout.runCheckout(request, { desktop: false, navigate })).resolves.toBe('closed');
    expect(navigate).toHaveBeenCalledWith('https://pay.test/c/1');
  });
});

describe('clipboard screenshots', () => {
  function composer(readImage: () => Promise<ArrayBuffer> = async () => new Uint8Array([137, 80, 78, 71]).buffer) {
    vi.useFakeTimers();
    const attached: File[] = [];
    const reads = vi.fn(readImage);
    const deps: ScreenshotDeps = { readImage: reads, attach: (f) => attached.push(f), now: () => 1700000000123, wait: (ms, then) => void setTimeout(then, ms) };
    return { screenshots: new ClipboardScreenshots(deps), attached, reads };
  }
  const ctrlV = { key: 'v', ctrlKey: true, metaKey: false, altKey: false, shiftKey: false };

  it('asks the host 150 ms after Ctrl+V and attaches the picture as a PNG file', async () => {
    const { screenshots, attached, reads } = composer();
    screenshots.keyDown(ctrlV);
    await vi.advanceTimersByTimeAsync(149);
    expect(reads).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(reads).toHaveBeenCalledTimes(1);
    expect(attached.map((f) => [f.name, f.type, f.size])).toEqual([['Screenshot-1700000000123.png', 'image/png', 4]]);
  });

  it('leaves the key press to a paste event that follows it, and ignores other keys', async () => {
    const { screenshots, reads } = composer();
    screenshots.keyDown({ ...ctrlV, shiftKey: true });
    screenshots.keyDown(ctrlV);
    expect(screenshots.paste({ files: 0, html: '', text: 'hello' })).toBe(false);
    await vi.advanceTimersByTimeAsync(500);
    expect(reads).not.toHaveBeenCalled();
  });

  it.each([
    [{ files: 0, html: '', text: '' }, true],
    [{ files: 0, html: '<img src="x">', text: '' }, true],
    [{ files: 0, html: '<table><tr><td>1</td></tr></table>', text: '' }, false],
    [{ files: 1, html: '', text: '' }, false],
  ])('takes over a paste of %j: %s', async (content, taken) => {
    const { screenshots, reads } = composer();
    expect(screenshots.paste(content)).toBe(taken);
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toHaveBeenCalledTimes(taken ? 1 : 0);
  });

  it('attaches nothing when the clipboard holds no picture', async () => {
    const { screenshots, attached } = composer(async () => Promise.reject('No clipboard image'));
    screenshots.paste({ files: 0, html: '', text: '' });
    await vi.advanceTimersByTimeAsync(0);
    expect(attached).toEqual([]);
  });
});

describe('feedback screenshot', () => {
  const page = new Blob(['page'], { type: 'image/png' });
  const renderPage = async () => page;

  it.each([
    ['bytes in range', new Uint8Array(8).buffer, 'host'],
    ['a byte view', new Uint8Array(4096), 'host'],
    ['7 bytes', new Uint8Array(7).buffer, 'page'],
    ['more than 3 MiB', new Uint8Array(3_145_729).buffer, 'page'],
    ['not bytes', 'unsupported', 'page'],
  ])('%s from the host: %s', async (_, answer, source) => {
    const shot = await takeFeedbackScreenshot({ desktop: true, capture: async () => answer, renderPage });
    expect(shot === page ? 'page' : shot?.type === 'image/jpeg' ? 'host' : 'other').toBe(source);
  });

  it('falls back to the page when the host answers after 3.5 seconds or refuses', async () => {
    vi.useFakeTimers();
    const late = takeFeedbackScreenshot({
      desktop: true,
      capture: () => new Promise((resolve) => setTimeout(() => resolve(new Uint8Array(64).buffer), 3600)),
      renderPage,
    });
    await vi.advanceTimersByTimeAsync(3500);
    await expect(late).resolves.toBe(page);
    vi.useRealTimers();
    await expect(takeFeedbackScreenshot({ desktop: true, capture: async () => Promise.reject('unsupported'), renderPage })).resolves.toBe(page);
  });
});
