/**
 * View size (desktop mode): the webview's zoom factor per user, changed from the keyboard in
 * steps of 0.1 between 0.5 and 2.
 */

export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 2;
export const ZOOM_FAILED = 'Could not change the view size. Try again.';

export type ZoomAction = 'in' | 'out' | 'reset';

export const zoomStorageKey = (userId: string): string => `moxlin.desktop-zoom.${userId}`;

/** The stored factor, or 1 when it is absent, unreadable or outside 0.5 to 2. */
export function storedZoom(text: string | null): number {
  if (text === null || text.trim() === '') return 1;
  const value = Number(text);
  return Number.isFinite(value) && value >= MIN_ZOOM && value <= MAX_ZOOM ? value : 1;
}

export function nextZoom(current: number, action: ZoomAction): number {
  if (action === 'reset') return 1;
  const stepped = current + (action === 'in' ? 0.1 : -0.1);
  const rounded = Math.round(stepped * 10) / 10;
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, rounded));
}

export const zoomAnnouncement = (factor: number): string => `View size ${Math.round(factor * 100)}%`;

export interface ZoomKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  defaultPrevented: boolean;
}

const ZOOM_KEYS: Record<string, ZoomAction> = { '+': 'in', '=': 'in', '-': 'out', '0': 'reset' };

/** The zoom change a key press asks for; whiteboards use these keys for their own zoom. */
export function zoomActionOf(event: ZoomKey, path: string): ZoomAction | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.defaultPrevented) return null;
  if (/\/board\/[^/]+/.test(path)) return null;
  return ZOOM_KEYS[event.key] ?? null;
}

export interface ZoomDeps {
  apply(factor: number): Promise<void>;
  save(factor: number): void;
  announce(text: string): void;
}

/**
 * Applies zoom changes one after another, in the order they were asked for: each step starts
 * from the factor the previous one asked for, so quick presses add up, and a failed step falls
 * back to the factor last applied.
 */
export class ZoomController {
  #applied: number;
  #wanted: number;
  #queue: Promise<void> = Promise.resolve();

  constructor(
    initial: number,
    private readonly deps: ZoomDeps,
  ) {
    this.#applied = initial;
    this.#wanted = initial;
  }

  get factor(): number {
    return this.#applied;
  }

  /** Resolves once this change was applied (or failed). */
  change(action: ZoomAction): Promise<void> {
    const factor = nextZoom(this.#wanted, action);
    this.#wanted = factor;
    this.#queue = this.#queue.then(() => this.#apply(factor));
    return this.#queue;
  }

  async #apply(factor: number): Promise<void> {
    try {
      await this.deps.apply(factor);
    } catch {
      this.#wanted = this.#applied;
      this.deps.announce(ZOOM_FAILED);
      return;
    }
    this.#applied = factor;
    this.deps.save(factor);
    this.deps.announce(zoomAnnouncement(factor));
  }
}
