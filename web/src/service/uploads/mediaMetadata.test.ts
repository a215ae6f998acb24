// Media details before an upload. jsdom cannot decode pictures or videos, so the page's media
// elements are stood in for by a scripted MediaDom; the rules on top of them are the real ones.
import { describe, expect, it } from 'vitest';
import { mediaKindOf, NO_METADATA, readMediaMetadata, type MediaDom, type OpenedVideo } from './mediaMetadata';

describe('media kind', () => {
  it.each([
    ['image/jpeg', 'photo'],
    ['image/PNG', 'photo'],
    ['image/gif', 'photo'],
    ['image/webp', 'photo'],
    ['image/avif', 'photo'],
    ['image/svg+xml', 'file'],
    ['video/mp4', 'video'],
    ['video/quicktime', 'video'],
    ['video/x-m4v', 'video'],
    ['video/x-msvideo', 'file'],
    ['application/pdf', 'document'],
    ['text/plain; charset=utf-8', 'document'],
    ['text/csv', 'document'],
    ['application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'document'],
    ['application/msword', 'file'],
    ['', 'file'],
  ])('%s is %s', (mime, kind) => expect(mediaKindOf(mime)).toBe(kind));
});

interface Script {
  width?: number;
  height?: number;
  duration?: number;
  jpegBytes?: number;
  failOpen?: boolean;
  neverOpens?: boolean;
  limitReached?: boolean;
}

function scriptedDom(script: Script) {
  const log: string[] = [];
  const media = { width: script.width ?? 1280, height: script.height ?? 960, source: {} as CanvasImageSource, release: () => log.push('release') };
  const open = async () => {
    if (script.failOpen) throw new Error('undecodable');
    if (script.neverOpens) return new Promise<never>(() => undefined);
    return media;
  };
  const dom: MediaDom = {
    openPicture: open,
    openVideo: async () => {
      const opened = await open();
      const video: OpenedVideo = { ...opened, duration: script.duration ?? 30, seek: async (s) => void log.push(`seek ${s}`) };
      return video;
    },
    encodeJpeg: async (_source, width, height, quality) => {
      log.push(`jpeg ${width}x${height} ${quality}`);
      return new Blob([new Uint8Array(script.jpegBytes ?? 100)], { type: 'image/jpeg' });
    },
    wait: () => (script.limitReached ? Promise.resolve() : new Promise(() => undefined)),
  };
  return { dom, log };
}

const fileOf = (type: string, bytes = 50_000) => new Blob([new Uint8Array(bytes)], { type });

describe('media metadata', () => {
  it('give a photo its size and a JPEG thumbnail no longer than 640 pixels', async () => {
    const { dom, log } = scriptedDom({ width: 1280, height: 960 });
    const meta = await readMediaMetadata(fileOf('image/png'), dom);
    expect(meta).toMatchObject({ width: 1280, height: 960, duration_ms: null });
    expect(meta.thumbnail?.size).toBe(100);
    expect(log).toEqual(['jpeg 640x480 0.8', 'release']);
  });

  it.each([
    ['a small portrait photo keeps its size', { width: 300, height: 900 }, 'image/jpeg', 'jpeg 213x640 0.8', true],
    ['a thumbnail bigger than the photo is not used', { jpegBytes: 60_000 }, 'image/jpeg', 'jpeg 640x480 0.8', false],
    ['a GIF gets no thumbnail', {}, 'image/gif', null, false],
  ])('%s', async (_what, script: Script, type, encoded, thumbnail) => {
    const { dom, log } = scriptedDom(script);
    const meta = await readMediaMetadata(fileOf(type), dom);
    expect(log.filter((l) => l.startsWith('jpeg'))).toEqual(encoded ? [encoded] : []);
    expect(meta.thumbnail !== null).toBe(thumbnail);
  });

  it.each([
    [30, 'seek 1', 30_000],
    [1.2345, 'seek 0.61725', 1235],
  ])('take a %s-second video’s frame where the rule says', async (duration, seek, ms) => {
    const { dom, log } = scriptedDom({ duration, width: 1920, height: 1080 });
    const meta = await readMediaMetadata(fileOf('video/mp4'), dom);
    expect(meta).toMatchObject({ width: 1920, height: 1080, duration_ms: ms });
    expect(log).toEqual([seek, 'jpeg 640x360 0.8', 'release']);
  });

  it.each([
    ['a video that does not load in time', { neverOpens: true, limitReached: true }, 'video/webm'],
    ['an unreadable video', { failOpen: true }, 'video/mp4'],
    ['an unreadable photo', { failOpen: true }, 'image/jpeg'],
    ['a document', {}, 'application/pdf'],
  ])('give nulls for %s', async (_what, script: Script, type) => {
    expect(await readMediaMetadata(fileOf(type), scriptedDom(script).dom)).toEqual(NO_METADATA);
  });
});
