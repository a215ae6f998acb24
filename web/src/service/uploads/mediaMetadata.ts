/**
 * What the service wants to know about a photo or video before its upload: size, duration and a
 * small JPEG thumbnail. The page's media elements do the decoding (see browserMediaDom); the rules
 * are here so that they can be tested without a browser. Failing to read a file never stops its
 * upload: the fields are then null.
 */
export type MediaKind = 'photo' | 'video' | 'document' | 'file';

const PHOTO_TYPES = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/avif']);
const VIDEO_TYPES = new Set(['video/mp4', 'video/webm', 'video/quicktime', 'video/ogg', 'video/x-m4v']);
const DOCUMENT_TYPES = new Set(['application/pdf', 'text/plain', 'text/csv']);
const OFFICE_OPEN_XML = 'application/vnd.openxmlformats-officedocument.';

export function mediaKindOf(mime: string): MediaKind {
  const type = mime.toLowerCase().split(';', 1)[0]?.trim() ?? '';
  if (PHOTO_TYPES.has(type)) return 'photo';
  if (VIDEO_TYPES.has(type)) return 'video';
  if (DOCUMENT_TYPES.has(type) || type.startsWith(OFFICE_OPEN_XML)) return 'document';
  return 'file';
}

export interface MediaMetadata {
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  thumbnail: Blob | null;
}

export const NO_METADATA: MediaMetadata = { width: null, height: null, duration_ms: null, thumbnail: null };

/** A decoded picture or video frame that can be drawn. */
export interface OpenedMedia {
  width: number;
  height: number;
  source: CanvasImageSource;
  release(): void;
}

export interface OpenedVideo extends OpenedMedia {
  /** Seconds, as the element reports it (may be Infinity or NaN for some streams). */
  duration: number;
  /** Moves to `seconds`; resolves once that frame can be drawn. */
  seek(seconds: number): Promise<void>;
}

/** The page facilities metadata reading needs. */
export interface MediaDom {
  openPicture(file: Blob): Promise<OpenedMedia>;
  /** A muted element that loads metadata only; resolves when the metadata is there. */
  openVideo(file: Blob): Promise<OpenedVideo>;
  encodeJpeg(source: CanvasImageSource, width: number, height: number, quality: number): Promise<Blob | null>;
  /** Resolves after `ms`. */
  wait(ms: number): Promise<void>;
}

export const THUMBNAIL_MAX_SIDE = 640;
export const THUMBNAIL_QUALITY = 0.8;
export const VIDEO_TIME_LIMIT_MS = 10_000;

/** The thumbnail size: the longer side at most 640 pixels, never enlarged. */
export function thumbnailSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, THUMBNAIL_MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Where a video's thumbnail frame is taken: one second in, or halfway through a shorter video. */
export function thumbnailTime(durationSeconds: number): number {
  return Number.isFinite(durationSeconds) && durationSeconds > 0 ? Math.min(1, durationSeconds / 2) : 0;
}

async function thumbnailOf(dom: MediaDom, media: OpenedMedia, originalBytes: number): Promise<Blob | null> {
  if (!(media.width > 0 && media.height > 0)) return null;
  const size = thumbnailSize(media.width, media.height);
  try {
    const jpeg = await dom.encodeJpeg(media.source, size.width, size.height, THUMBNAIL_QUALITY);
    // A thumbnail no smaller than the file itself would only cost a second upload.
    return jpeg && jpeg.size < originalBytes ? jpeg : null;
  } catch {
    return null;
  }
}

async function photoMetadata(file: Blob, dom: MediaDom, isGif: boolean): Promise<MediaMetadata> {
  const picture = await dom.openPicture(file);
  try {
    const thumbnail = isGif ? null : await thumbnailOf(dom, picture, file.size);
    return { width: picture.width, height: picture.height, duration_ms: null, thumbnail };
  } finally {
    picture.release();
  }
}

async function videoMetadata(file: Blob, dom: MediaDom): Promise<MediaMetadata> {
  let timedOut = false;
  const work = (async () => {
    const video = await dom.openVideo(file);
    try {
      // A video that opens after the limit is let go at once.
      if (timedOut) return NO_METADATA;
      await video.seek(thumbnailTime(video.duration));
      if (timedOut) return NO_METADATA;
      return {
        width: video.width,
        height: video.height,
        duration_ms: Number.isFinite(video.duration) ? Math.round(video.duration * 1000) : null,
        thumbnail: await thumbnailOf(dom, video, file.size),
      };
    } finally {
      video.release();
    }
  })();
  const limit = dom.wait(VIDEO_TIME_LIMIT_MS).then(() => {
    timedOut = true;
    return NO_METADATA;
  });
  return Promise.race([work, limit]);
}

export async function readMediaMetadata(file: Blob, dom: MediaDom): Promise<MediaMetadata> {
  const kind = mediaKindOf(file.type);
  try {
    if (kind === 'photo') return await photoMetadata(file, dom, file.type.toLowerCase() === 'image/gif');
    if (kind === 'video') return await videoMetadata(file, dom);
  } catch {
    // Unreadable media still uploads, just without its details.
  }
  return NO_METADATA;
}
