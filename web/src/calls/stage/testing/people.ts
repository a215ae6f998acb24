/** Participants for the stage's tests, in the engine's shape. */
import type { CallPerson, PublishedMedia } from '../../engine/types';

export const hidden: PublishedMedia = { published: false, muted: true, source: null };
export const showing: PublishedMedia = { published: true, muted: false, source: null };

/** A camera that counts the video elements it is attached to. */
export function aCamera(): PublishedMedia & { attached: () => number } {
  let attached = 0;
  return {
    published: true,
    muted: false,
    source: {
      track: null,
      attach: () => {
        attached += 1;
        return () => void (attached -= 1);
      },
    },
    attached: () => attached,
  };
}

export function aPerson(identity: string, extra: Partial<CallPerson> = {}): CallPerson {
  return {
    identity,
    userId: identity,
    name: identity[0]!.toUpperCase() + identity.slice(1),
    avatar: null,
    local: false,
    speaking: false,
    quality: 'good',
    mic: showing,
    cam: hidden,
    screen: hidden,
    ...extra,
  };
}
