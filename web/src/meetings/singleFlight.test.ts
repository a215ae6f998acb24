import { describe, expect, it } from 'vitest';
import { singleFlight } from './singleFlight';

describe('singleFlight', () => {
  it('runs one request at a time and one more for every wish made meanwhile, however many', async () => {
    const finishers: (() => void)[] = [];
    let started = 0;
    const ask = singleFlight(() => {
      started += 1;
      return new Promise<void>((resolve) => finishers.push(resolve));
    });
    ask();
    ask();
    ask();
    expect(started).toBe(1);
    finishers[0]!();
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toBe(2);
    finishers[1]!();
    await new Promise((r) => setTimeout(r, 0));
    expect(started).toBe(2);
    ask();
    expect(started).toBe(3);
  });

  it('keeps going after a failed request', async () => {
    let started = 0;
    const ask = singleFlight(() => {
      started += 1;
      return Promise.reject(new Error('offline'));
    });
    ask();
    await new Promise((r) => setTimeout(r, 0));
    ask();
    expect(started).toBe(2);
  });
});
