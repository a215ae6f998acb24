// When the service is told that the user is active here. The page's window is a small fake: a
// test document cannot produce trusted input events, and the trusted ones are the ones counted.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AVAILABILITY_EVENT, startActivityReports } from './activityReports';

class FakeTarget {
  private readonly listeners = new Map<string, Set<(e: unknown) => void>>();
  readonly dispatched: CustomEvent[] = [];
  addEventListener(type: string, listener: (e: unknown) => void) {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(listener);
  }
  removeEventListener(type: string, listener: (e: unknown) => void) {
    this.listeners.get(type)?.delete(listener);
  }
  fire(type: string, event: unknown = {}) {
    for (const listener of this.listeners.get(type) ?? []) listener(event);
  }
  dispatchEvent(event: CustomEvent) {
    this.dispatched.push(event);
    return true;
  }
}

class FakeWindow extends FakeTarget {
  readonly document = Object.assign(new FakeTarget(), { visibilityState: 'visible' });
}

describe('activity reports', () => {
  beforeEach(() => void vi.useFakeTimers({ now: 1_000_000 }));
  afterEach(() => void vi.useRealTimers());

  function setUp(answer: () => Promise<{ availability?: unknown } | undefined> = async () => undefined) {
    const win = new FakeWindow();
    const signals: AbortSignal[] = [];
    const report = vi.fn((_account: string, signal: AbortSignal) => {
      signals.push(signal);
      return answer();
    });
    let attentive = true;
    let desktopFocus = () => undefined as void;
    const stop = startActivityReports({
      userId: 'u1',
      report,
      target: win as unknown as Window,
      attentive: () => attentive,
      onDesktopFocus: (gained) => {
        desktopFocus = gained;
        return () => undefined;
      },
    });
    return { win, report, signals, stop, setAttentive: (v: boolean) => (attentive = v), desktopFocus: () => desktopFocus() };
  }

  it('reports at start and on focus, at most once per 5 s, only while attentive; desktop focus skips the pause', async () => {
    const s = setUp();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.report).toHaveBeenCalledTimes(1);
    expect(s.report.mock.calls[0]![0]).toBe('u1');

    s.win.fire('focus');
    await vi.advanceTimersByTimeAsync(4_000);
    expect(s.report).toHaveBeenCalledTimes(1);
    s.desktopFocus();
    expect(s.report).toHaveBeenCalledTimes(2);

    await vi.advanceTimersByTimeAsync(6_000);
    s.setAttentive(false);
    s.win.fire('focus');
    expect(s.report).toHaveBeenCalledTimes(2);
    s.setAttentive(true);
    s.win.document.fire('visibilitychange');
    expect(s.report).toHaveBeenCalledTimes(3);
  });

  it('counts trusted input only, and only a minute after the last report', async () => {
    const s = setUp();
    await vi.advanceTimersByTimeAsync(30_000);
    s.win.fire('pointerdown', { isTrusted: true });
    expect(s.report).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(30_000);
    s.win.fire('keydown', { isTrusted: false });
    expect(s.report).toHaveBeenCalledTimes(1);
    s.win.fire('keydown', { isTrusted: true });
    expect(s.report).toHaveBeenCalledTimes(2);
  });

  it('keeps one report in flight, lets a failure clear the pause, announces availability, and aborts on stop', async () => {
    let settle: { resolve(v: { availability?: unknown }): void; reject(e: unknown): void } | null = null;
    const s = setUp(() => new Promise((resolve, reject) => (settle = { resolve, reject })));
    await vi.advanceTimersByTimeAsync(10_000);
    s.desktopFocus(); // the first is still on its way
    expect(s.report).toHaveBeenCalledTimes(1);

    settle!.reject(new Error('offline'));
    await vi.advanceTimersByTimeAsync(0);
    s.win.fire('focus'); // within 5 s of nothing: the failed report left no pause
    expect(s.report).toHaveBeenCalledTimes(2);

    settle!.resolve({ availability: 'available' });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.win.dispatched.map((e) => [e.type, e.detail])).toEqual([[AVAILABILITY_EVENT, { account: 'u1', availability: 'available' }]]);

    await vi.advanceTimersByTimeAsync(10_000);
    s.win.fire('focus');
    s.stop();
    expect(s.signals.at(-1)!.aborted).toBe(true);
    settle!.resolve({ availability: 'away' });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.win.dispatched).toHaveLength(1);
  });
});
