// View size: stepping, clamping, stored values, which keys count, and changes applied in order.
import { describe, expect, it, vi } from 'vitest';
import { nextZoom, storedZoom, zoomActionOf, ZoomController, type ZoomKey } from './zoom';

describe('zoom steps', () => {
  it.each([
    [1, 'in', 1.1],
    [1.1, 'in', 1.2],
    [0.7, 'in', 0.8], // 0.7 + 0.1 is 0.7999… before rounding
    [2, 'in', 2],
    [1.95, 'in', 2],
    [1, 'out', 0.9],
    [0.5, 'out', 0.5],
    [0.55, 'out', 0.5],
    [1.7, 'reset', 1],
  ] as const)('%s %s gives %s', (current, action, expected) => {
    expect(nextZoom(current, action)).toBe(expected);
  });

  it.each([
    [null, 1],
    ['1.3', 1.3],
    ['0.5', 0.5],
    ['2', 2],
    ['2.1', 1],
    ['0.4', 1],
    ['big', 1],
    ['', 1],
  ])('stored %j reads as %s', (text, factor) => {
    expect(storedZoom(text)).toBe(factor);
  });
});

describe('zoom keys', () => {
  const key = (k: string, extra: Partial<ZoomKey> = {}): ZoomKey => ({ key: k, ctrlKey: true, metaKey: false, altKey: false, defaultPrevented: false, ...extra });

  it.each([
    [key('='), '/p/1a2b3c4d/chat', 'in'],
    [key('+'), '/', 'in'],
    [key('-', { ctrlKey: false, metaKey: true }), '/', 'out'],
    [key('0'), '/', 'reset'],
    [key('=', { altKey: true }), '/', null],
    [key('=', { ctrlKey: false }), '/', null],
    [key('=', { defaultPrevented: true }), '/', null],
    [key('1'), '/', null],
    [key('='), '/p/1a2b3c4d/board/b1', null],
    [key('='), '/p/1a2b3c4d/board', 'in'],
  ])('%j on %s: %s', (event, path, action) => {
    expect(zoomActionOf(event, path)).toBe(action);
  });
});

describe('zoom changes', () => {
  function controller(initial: number, apply: (factor: number) => Promise<void> = async () => undefined) {
    const saved: number[] = [];
    const said: string[] = [];
    const zoom = new ZoomController(initial, { apply, save: (f) => saved.push(f), announce: (t) => said.push(t) });
    return { zoom, apply, saved, said };
  }

  it('keeps 2 at the top and resets to 1 with its announcement', async () => {
    const { zoom, saved, said } = controller(2);
    await zoom.change('in');
    await zoom.change('reset');
    expect(saved).toEqual([2, 1]);
    expect(said).toEqual(['View size 200%', 'View size 100%']);
  });

  it('applies quick presses one after another, each from the one before', async () => {
    const order: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const apply = vi.fn(async (factor: number) => {
      order.push(`start ${factor}`);
      if (factor === 1.1) await gate;
      order.push(`end ${factor}`);
    });
    const { zoom, said } = controller(1, apply);
    const first = zoom.change('in');
    const second = zoom.change('in');
    await Promise.resolve();
    release();
    await Promise.all([first, second]);
    expect(order).toEqual(['start 1.1', 'end 1.1', 'start 1.2', 'end 1.2']);
    expect(said).toEqual(['View size 110%', 'View size 120%']);
    expect(zoom.factor).toBe(1.2);
  });

  it('says so when the webview refuses, saves nothing and steps on from the size still shown', async () => {
    const apply = vi.fn(async (factor: number) => {
      if (factor === 1.1) throw 'The webview is gone.';
    });
    const { zoom, saved, said } = controller(1, apply);
    await zoom.change('in');
    await zoom.change('out');
    expect(said).toEqual(['Could not change the view size. Try again.', 'View size 90%']);
    expect(saved).toEqual([0.9]);
  });
});
