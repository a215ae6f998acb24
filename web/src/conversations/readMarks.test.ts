// The read-mark writer against a scripted service: one request at a time, only upwards, backing
// off after failures, giving up when the service says the user may not mark this chat.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ServiceError } from '../service/serviceError';
import { ReadMarkWriter, retryDelay } from './readMarks';

type Pending = { seq: number; resolve(v: unknown): void; reject(e: unknown): void };

function scripted() {
  const asked: Pending[] = [];
  const announced: unknown[] = [];
  const writer = new ReadMarkWriter({
    account: 'u-me',
    cid: 'c1',
    api: { post: <T,>(_path: string, body?: unknown) => new Promise<T>((resolve, reject) => asked.push({ seq: (body as { seq: number }).seq, resolve: resolve as (v: unknown) => void, reject })) },
    announce: (detail) => announced.push(detail),
  });
  return { writer, asked, announced };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('read marks', () => {
  it('sends one request at a time and then the newest wanted mark', async () => {
    const { writer, asked, announced } = scripted();
    writer.read(3);
    writer.read(5);
    writer.read(4);
    expect(asked.map((a) => a.seq)).toEqual([3]);
    asked[0]!.resolve({ last_read_seq: 3 });
    await vi.runAllTimersAsync();
    expect(asked.map((a) => a.seq)).toEqual([3, 5]);
    asked[1]!.resolve({ last_read_seq: 5 });
    await vi.runAllTimersAsync();
    writer.read(5);
    expect(asked).toHaveLength(2);
    expect(announced).toEqual([{ account: 'u-me', conversation: 'c1' }, { account: 'u-me', conversation: 'c1' }]);
  });

  it('retries after failures with a growing pause, and gives up on 403', async () => {
    const { writer, asked, announced } = scripted();
    writer.read(7);
    asked[0]!.reject(new ServiceError(0, 'offline', 'Unreachable.'));
    await vi.advanceTimersByTimeAsync(retryDelay(1) - 1);
    expect(asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked.map((a) => a.seq)).toEqual([7, 7]);
    asked[1]!.reject(new ServiceError(403, 'forbidden', 'No.'));
    await vi.runAllTimersAsync();
    expect(asked).toHaveLength(2);
    expect(announced).toEqual([]);
    expect([0, 1, 2, 5, 9].map(retryDelay)).toEqual([1_000, 2_000, 4_000, 30_000, 30_000]);
  });
});
