import { describe, expect, it } from 'vitest';
import { ConnectionQuality } from '@livekit/protocol';
import { judgeQuality, LossMeter } from './connectionQuality.js';

describe('packet loss from sequence numbers', () => {
  it.each([
    ['no gaps', [1, 2, 3, 4], { expected: 4, received: 4 }],
    ['a gap of two', [10, 11, 14, 15], { expected: 6, received: 4 }],
    ['a wrap past 65535', [65534, 65535, 0, 2], { expected: 5, received: 4 }],
    ['a late packet counted as arrived, not as new', [5, 7, 6, 8], { expected: 4, received: 4 }],
    ['a duplicate never above what was expected', [1, 1, 1], { expected: 1, received: 1 }],
  ])('%s', (_case, sequence, reading) => {
    const meter = new LossMeter();
    for (const n of sequence) meter.packet(n);
    expect(meter.take()).toEqual(reading);
  });

  it('starts each reading afresh, continuing from the highest number seen', () => {
    const meter = new LossMeter();
    for (const n of [1, 2, 3]) meter.packet(n);
    meter.take();
    for (const n of [6, 7]) meter.packet(n);
    expect(meter.take()).toEqual({ expected: 4, received: 2 });
    expect(meter.take()).toEqual({ expected: 0, received: 0 });
  });
});

describe('connection quality', () => {
  it.each([
    ['no loss', { connected: true, mediaStopped: false, expected: 500, received: 500 }, ConnectionQuality.EXCELLENT],
    ['nothing published', { connected: true, mediaStopped: false, expected: 0, received: 0 }, ConnectionQuality.EXCELLENT],
    ['5 % loss', { connected: true, mediaStopped: false, expected: 100, received: 95 }, ConnectionQuality.GOOD],
    ['20 % loss', { connected: true, mediaStopped: false, expected: 100, received: 80 }, ConnectionQuality.POOR],
    ['media that stopped arriving', { connected: true, mediaStopped: true, expected: 0, received: 0 }, ConnectionQuality.LOST],
    ['a connection that is down', { connected: false, mediaStopped: false, expected: 100, received: 100 }, ConnectionQuality.LOST],
  ])('%s', (_case, input, quality) => {
    expect(judgeQuality(input).quality).toBe(quality);
  });
});
