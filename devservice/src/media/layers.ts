/**
 * Simulcast layer choice for one subscriber and the key-frame request throttle. A subscriber
 * asks for a size (adaptive stream: its element's size) or a quality; it gets the smallest layer
 * that covers the size, else the largest the publisher is sending. LiveKit's web SDK names its
 * layers q, h and f (low, medium, high).
 */
import { VideoQuality } from '@livekit/protocol';

export interface Layer {
  rid: string;
  quality: VideoQuality;
  width: number;
  height: number;
}

export interface LayerWish {
  disabled: boolean;
  quality: VideoQuality;
  /** 0: no size given, use `quality`. */
  width: number;
  height: number;
}

export const DEFAULT_WISH: LayerWish = { disabled: false, quality: VideoQuality.HIGH, width: 0, height: 0 };

const RID_QUALITY: Record<string, VideoQuality> = { q: VideoQuality.LOW, h: VideoQuality.MEDIUM, f: VideoQuality.HIGH };

export function qualityOfRid(rid: string, index: number, count: number): VideoQuality {
  const named = RID_QUALITY[rid];
  if (named !== undefined) return named;
  // Unknown names: the offer lists them from the lowest; map the top one to HIGH.
  return Math.max(0, VideoQuality.HIGH - (count - 1 - index)) as VideoQuality;
}

/** The rid to forward, or null to forward nothing. `active` are the layers now arriving. */
export function chooseLayer(layers: Layer[], active: ReadonlySet<string>, wish: LayerWish): string | null {
  if (wish.disabled) return null;
  const sending = layers.filter((l) => active.has(l.rid)).sort((a, b) => a.quality - b.quality);
  if (sending.length === 0) return null;
  const covers = (l: Layer) =>
    wish.width > 0 || wish.height > 0
      ? Math.max(l.width, l.height) >= Math.max(wish.width, wish.height) && Math.min(l.width, l.height) >= Math.min(wish.width, wish.height)
      : l.quality >= wish.quality;
  return (sending.find(covers) ?? sending[sending.length - 1]!).rid;
}

/** At most one key-frame request per layer each `intervalMs`; later ones inside it are dropped. */
export class KeyFrameThrottle {
  private readonly last = new Map<string, number>();

  constructor(private readonly intervalMs = 500) {}

  allow(layerKey: string, now: number): boolean {
    const previous = this.last.get(layerKey);
    if (previous !== undefined && now - previous < this.intervalMs) return false;
    this.last.set(layerKey, now);
    return true;
  }
}
