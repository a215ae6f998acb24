// The window, webview, app, process, deep-link, notification and updater modules: which shell
// command or event each operation uses, over the real document-start script and a fake host.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { exposeToApplication, openPage, type FakeIpcHost } from './testing/fakeHost';

interface Modules {
  window: typeof import('./window');
  webview: typeof import('./webview');
  app: typeof import('./app');
  process: typeof import('./process');
  deepLink: typeof import('./deepLink');
  notification: typeof import('./notification');
  updater: typeof import('./updater');
}

async function loadModules(): Promise<Modules> {
  vi.resetModules();
  return {
    window: await import('./window'),
    webview: await import('./webview'),
    app: await import('./app'),
    process: await import('./process'),
    deepLink: await import('./deepLink'),
    notification: await import('./notification'),
    updater: await import('./updater'),
  };
}

let hide: (() => void) | undefined;
afterEach(() => {
  hide?.();
  hide = undefined;
});

async function desktop(label = 'main'): Promise<{ m: Modules; host: FakeIpcHost }> {
  const { window, host } = openPage('http://app.localhost/', { label });
  host.accept();
  hide = exposeToApplication(window);
  return { m: await loadModules(), host };
}

type Operation = [name: string, command: string, args: unknown, run: (m: Modules) => Promise<unknown>];

const OPERATIONS: Operation[] = [
  ['window.show', 'plugin:window|show', {}, (m) => m.window.getCurrentWindow().show()],
  ['window.unminimize', 'plugin:window|unminimize', {}, (m) => m.window.getCurrentWindow().unminimize()],
  ['window.setFocus', 'plugin:window|set_focus', {}, (m) => m.window.getCurrentWindow().setFocus()],
  ['window.close', 'plugin:window|close', {}, (m) => m.window.getCurrentWindow().close()],
  ['window.startDragging', 'plugin:window|start_dragging', {}, (m) => m.window.getCurrentWindow().startDragging()],
  ['window.setBadgeCount(4)', 'plugin:window|set_badge_count', { count: 4 }, (m) => m.window.getCurrentWindow().setBadgeCount(4)],
  ['window.setBadgeCount()', 'plugin:window|set_badge_count', { count: null }, (m) => m.window.getCurrentWindow().setBadgeCount()],
  ['webview.setZoom', 'plugin:webview|set_webview_zoom', { value: 1.3 }, (m) => m.webview.getCurrentWebview().setZoom(1.3)],
  ['app.getVersion', 'plugin:app|version', {}, (m) => m.app.getVersion()],
  ['process.relaunch', 'plugin:process|restart', {}, (m) => m.process.relaunch()],
  ['deepLink.getCurrent', 'plugin:deep-link|get_current', {}, (m) => m.deepLink.getCurrent()],
  ['notification.isPermissionGranted', 'plugin:notification|is_permission_granted', {}, (m) => m.notification.isPermissionGranted()],
  ['notification.requestPermission', 'plugin:notification|request_permission', {}, (m) => m.notification.requestPermission()],
  [
    'notification.sendNotification',
    'plugin:notification|notify',
    { title: 'Ada', body: 'Hello', extra: { path: '/p/1a2b3c4d/chat' } },
    (m) => m.notification.sendNotification({ title: 'Ada', body: 'Hello', extra: { path: '/p/1a2b3c4d/chat' } }),
  ],
  ['updater.check', 'plugin:updater|check', {}, (m) => m.updater.check()],
];

describe('shell commands', () => {
  it.each(OPERATIONS)('%s calls %s', async (_, command, args, operation) => {
    const { m, host } = await desktop();
    const result = operation(m);
    expect(host.lastCall()).toEqual({ kind: 'json', id: 1, cmd: command, args });
    host.reply(1, null);
    await expect(result).resolves.toBeNull();
  });

  it.each(OPERATIONS)('%s passes the host refusal through unchanged', async (_, _command, _args, operation) => {
    const { m, host } = await desktop();
    const result = operation(m);
    host.fail(1, 'Not available in this build yet.');
    await expect(result).rejects.toBe('Not available in this build yet.');
  });

  it.each(OPERATIONS)('%s rejects in a browser', async (_, _command, _args, operation) => {
    const m = await loadModules();
    await expect(operation(m)).rejects.toBe('The desktop bridge is not available in this browser.');
  });

  it('gives the window and its webview the label the host assigned', async () => {
    const { m } = await desktop('call-acct-meet');
    expect(m.window.getCurrentWindow().label).toBe('call-acct-meet');
    expect(m.webview.getCurrentWebview().label).toBe('call-acct-meet');
  });
});

describe('shell events', () => {
  it('reports focus changes of the window', async () => {
    const { m, host } = await desktop();
    const handler = vi.fn();
    const unlisten = await m.window.getCurrentWindow().onFocusChanged(handler);
    host.emit('shell://window-focus', false);
    unlisten();
    host.emit('shell://window-focus', true);
    expect(handler.mock.calls).toEqual([[{ event: 'shell://window-focus', payload: false }]]);
  });

  it('hands new deep links and clicked notifications to their handlers as payloads', async () => {
    const { m, host } = await desktop();
    const links = vi.fn();
    const actions = vi.fn();
    await m.deepLink.onOpenUrl(links);
    await m.notification.onAction(actions);

    host.emit('deep-link://new-url', ['moxlin://open/files']);
    const clicked = { id: 3, title: 'Ada', body: 'Hello', extra: { path: '/files' } };
    host.emit('notification://action', clicked);

    expect(links).toHaveBeenCalledWith(['moxlin://open/files']);
    expect(actions).toHaveBeenCalledWith(clicked);
  });
});

describe('updater', () => {
  it('turns an offered update into an Update that installs and closes by its resource id', async () => {
    const { m, host } = await desktop();
    const checking = m.updater.check();
    host.reply(1, { rid: 17, version: '2.1.0', date: '2025-01-02T03:04:05Z', notes: 'Faster start.' });
    const update = await checking;
    expect(update).toMatchObject({ version: '2.1.0', date: '2025-01-02T03:04:05Z', body: 'Faster start.' });

    void update!.downloadAndInstall();
    expect(host.lastCall()).toMatchObject({ cmd: 'plugin:updater|download_and_install', args: { rid: 17 } });
    void update!.close();
    expect(host.lastCall()).toMatchObject({ cmd: 'plugin:updater|close', args: { rid: 17 } });
  });

  it.each([
    ['a text', 'soon'],
    ['an offer without a version', { rid: 1 }],
    ['an offer without a resource id', { version: '2.0.0' }],
  ])('rejects an answer it cannot read: %s', async (_, answer) => {
    const { m, host } = await desktop();
    const checking = m.updater.check();
    host.reply(1, answer);
    await expect(checking).rejects.toBe('The update information from the desktop host could not be read.');
  });
});
