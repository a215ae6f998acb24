/** The page's media elements and canvas, as metadata reading uses them. */
import type { MediaDom, OpenedMedia, OpenedVideo } from './mediaMetadata';

function once(target: EventTarget, ok: string, failure = 'error'): Promise<void> {
  return new Promise((resolve, reject) => {
    const settle = (outcome: () => void) => () => {
      target.removeEventListener(ok, onOk);
      target.removeEventListener(failure, onFailure);
      outcome();
    };
    const onOk = settle(resolve);
    const onFailure = settle(() => reject(new Error(`The media could not be read (${failure}).`)));
    target.addEventListener(ok, onOk);
    target.addEventListener(failure, onFailure);
  });
}

async function openPicture(file: Blob): Promise<OpenedMedia> {
  const url = URL.createObjectURL(file);
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
  return { width: image.naturalWidth, height: image.naturalHeight, source: image, release: () => URL.revokeObjectURL(url) };
}

async function openVideo(file: Blob): Promise<OpenedVideo> {
  const url = URL.createObjectURL(file);
  const video = document.createElement('video');
  const release = () => {
    video.removeAttribute('src');
    video.load();
    URL.revokeObjectURL(url);
  };
  video.muted = true;
  video.preload = 'metadata';
  video.playsInline = true;
  const loaded = once(video, 'loadedmetadata');
  video.src = url;
  try {
    await loaded;
  } catch (error) {
    release();
    throw error;
  }
  return {
    width: video.videoWidth,
    height: video.videoHeight,
    duration: video.duration,
    source: video,
    release,
    seek: (seconds) => {
      const seeked = once(video, 'seeked');
      video.currentTime = seconds;
      return seeked;
    },
  };
}

function encodeJpeg(source: CanvasImageSource, width: number, height: number, quality: number): Promise<Blob | null> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return Promise.resolve(null);
  context.drawImage(source, 0, 0, width, height);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
}

export const browserMediaDom: MediaDom = {
  openPicture,
  openVideo,
  encodeJpeg,
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};
