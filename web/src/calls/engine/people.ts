/** The room's participants as the call's people: what the stage shows for each one. */
import type { Participant, Track, TrackPublication } from 'livekit-client';
import type { CallPerson, ConnectionQuality, MediaSource, PublishedMedia } from './types';

const QUALITIES = new Set<string>(['excellent', 'good', 'poor', 'lost']);
const sources = new WeakMap<Track, MediaSource>();

/** One source per SDK track, so a tile showing it keeps the same object across refreshes. */
function sourceOf(track: Track): MediaSource {
  let source = sources.get(track);
  if (!source) {
    source = {
      get track() {
        return track.mediaStreamTrack ?? null;
      },
      attach(element) {
        track.attach(element);
        return () => void track.detach(element);
      },
    };
    sources.set(track, source);
  }
  return source;
}

function mediaOf(p: Participant, source: string): PublishedMedia {
  let publication: TrackPublication | undefined;
  for (const pub of p.trackPublications.values()) if ((pub.source as string) === source) publication = pub;
  if (!publication) return { published: false, muted: true, source: null };
  const track = publication.track;
  return { published: true, muted: publication.isMuted, source: track ? sourceOf(track) : null };
}

/** The avatar URL from the participant's metadata; none when it is missing or unreadable. */
export function avatarOf(metadata: string | undefined): string | null {
  if (!metadata) return null;
  try {
    const avatar = (JSON.parse(metadata) as { avatar?: unknown } | null)?.avatar;
    return typeof avatar === 'string' && avatar !== '' ? avatar : null;
  } catch {
    return null;
  }
}

export const userOf = (identity: string): string => identity.split('~', 1)[0] ?? identity;

export function personOf(p: Participant, local: boolean): CallPerson {
  const quality = String(p.connectionQuality);
  return {
    identity: p.identity,
    userId: userOf(p.identity),
    name: p.name || 'Someone',
    avatar: avatarOf(p.metadata),
    local,
    speaking: p.isSpeaking,
    quality: (QUALITIES.has(quality) ? quality : 'unknown') as ConnectionQuality,
    mic: mediaOf(p, 'microphone'),
    cam: mediaOf(p, 'camera'),
    screen: mediaOf(p, 'screen_share'),
  };
}
