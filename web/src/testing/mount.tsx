// Mounts React trees into the test document and waits for them to settle, without a testing
// library: the few tests that render need little more than this.
import { act, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { vi } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Mounted {
  container: HTMLElement;
  unmount(): void;
}

export async function mount(tree: ReactNode): Promise<Mounted> {
  const container = document.createElement('div');
  document.body.append(container);
  let root!: Root;
  await act(async () => {
    root = createRoot(container);
    root.render(tree);
  });
  return {
    container,
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

/** Waits (flushing React's work) until `probe` passes. */
export async function settle(probe: () => void): Promise<void> {
  await vi.waitFor(async () => {
    await act(async () => undefined);
    probe();
  });
}
