// The time-limit signal where the webview lacks `AbortSignal.timeout` (the desktop client's
// Chromium 102): it must still abort on time and read as a time-out, not a cancel.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { networkFailureOf } from './diagnostics/callDiagnostics';
import { timeoutSignal } from './timeouts';

describe('timeoutSignal', () => {
  const native = Object.getOwnPropertyDescriptor(AbortSignal, 'timeout');

  afterEach(() => {
    if (native) Object.defineProperty(AbortSignal, 'timeout', native);
    vi.useRealTimers();
  });

  it.each([
    ['with AbortSignal.timeout', true],
    ['without AbortSignal.timeout (Chromium 102)', false],
  ])('%s: aborts after the limit with a TimeoutError', async (_, present) => {
    if (!present) Object.defineProperty(AbortSignal, 'timeout', { value: undefined, configurable: true, writable: true });
    const signal = timeoutSignal(30);
    expect(signal.aborted).toBe(false);
    await new Promise<void>((resolve) => signal.addEventListener('abort', () => resolve(), { once: true }));
    expect(signal.reason).toBeInstanceOf(DOMException);
    expect((signal.reason as DOMException).name).toBe('TimeoutError');
    expect(networkFailureOf(signal.reason)).toBe('timeout');
  });

  it('without AbortSignal.timeout: stays open until the limit', () => {
    Object.defineProperty(AbortSignal, 'timeout', { value: undefined, configurable: true, writable: true });
    vi.useFakeTimers();
    const signal = timeoutSignal(20_000);
    vi.advanceTimersByTime(19_999);
    expect(signal.aborted).toBe(false);
    vi.advanceTimersByTime(1);
    expect(signal.aborted).toBe(true);
  });
});
