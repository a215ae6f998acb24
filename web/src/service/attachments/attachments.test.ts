// Chat attachments: which files a message takes, how sizes read, and the queue that uploads them
// three at a time.
import { describe, expect, it } from 'vitest';
import { chooseAttachments, formatFileSize, TOO_MANY_FILES } from './attachmentRules';
import { AttachmentQueue, UPLOAD_FAILED, type PreviewUrls, type UploadHooks } from './attachmentQueue';

describe('file sizes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1.0 MB'],
    [4_718_592, '4.5 MB'],
    [10_485_759, '10.0 MB'],
    [10_485_760, '10 MB'],
    [524_288_001, '500 MB'],
    [1_073_741_824, '1.0 GB'],
    [1_288_490_189, '1.2 GB'],
  ])('%d bytes read "%s"', (bytes, text) => expect(formatFileSize(bytes)).toBe(text));
});

const fileOf = (name: string, size: number, type = 'application/pdf') => ({ name, size, type });

describe('attachment rules', () => {
  it.each([
    ['refuse an empty file by name', [fileOf('a.txt', 0)], 0, [], ['a.txt is empty.']],
    ['refuse a file over 500 MB with its size', [fileOf('film.mov', 524_288_001), fileOf('ok.pdf', 524_288_000)], 0, ['ok.pdf'], ['film.mov is 500 MB. Files can be up to 500 MB.']],
    ['drop files past ten', Array.from({ length: 12 }, (_, i) => fileOf(`f${i}`, 1)), 0, Array.from({ length: 10 }, (_, i) => `f${i}`), [TOO_MANY_FILES]],
    ['count the files already attached', [fileOf('x', 1), fileOf('y', 1)], 9, ['x'], [TOO_MANY_FILES]],
  ])('%s', (_what, files, already, accepted, refusals) => {
    const choice = chooseAttachments(files, already);
    expect(choice.accepted.map((f) => f.name)).toEqual(accepted);
    expect(choice.refusals).toEqual(refusals);
  });
});

type Named = Blob & { name: string };
const blobNamed = (name: string, type = 'image/png'): Named => Object.assign(new Blob(['1234'], { type }), { name });

function controlledUploads() {
  const running: Array<{ name: string; hooks: UploadHooks; resolve(id: string): void; reject(error: unknown): void }> = [];
  const upload = (file: Named, hooks: UploadHooks) =>
    new Promise<string>((resolve, reject) => running.push({ name: file.name, hooks, resolve, reject }));
  return { running, upload };
}

function previews() {
  const live = new Set<string>();
  let n = 0;
  const urls: PreviewUrls = {
    create: (file) => {
      if (!file.type.startsWith('image/')) return null;
      n += 1;
      live.add(`blob:${n}`);
      return `blob:${n}`;
    },
    release: (url) => live.delete(url),
  };
  return { live, urls };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('attachment queue', () => {
  it('run at most three uploads, start the rest in order, and follow each through its states', async () => {
    const { running, upload } = controlledUploads();
    const queue = new AttachmentQueue<Named>(upload, { previews: previews().urls });
    queue.add(['a', 'b', 'c', 'd', 'e'].map((n) => blobNamed(n)));
    expect(running.map((r) => r.name)).toEqual(['a', 'b', 'c']);
    expect(queue.snapshot().map((i) => i.state)).toEqual(['preparing', 'preparing', 'preparing', 'preparing', 'preparing']);

    running[1]!.hooks.onProgress(2, 4);
    expect(queue.snapshot()[1]).toMatchObject({ state: 'uploading', sent: 2 });
    running[1]!.resolve('att-b');
    await flush();
    expect(running.map((r) => r.name)).toEqual(['a', 'b', 'c', 'd']);
    running[0]!.reject(new Error('The upload keeps failing. Check your connection and try again.'));
    running[2]!.reject('no sentence');
    await flush();
    expect(running.map((r) => r.name)).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(queue.snapshot().map((i) => [i.state, i.error])).toEqual([
      ['error', 'The upload keeps failing. Check your connection and try again.'],
      ['done', null],
      ['error', UPLOAD_FAILED],
      ['preparing', null],
      ['preparing', null],
    ]);
    expect(queue.attachmentIds()).toEqual(['att-b']);

    // Retries take free places first and then wait their turn behind the three running.
    queue.retry(queue.snapshot()[0]!.key);
    queue.retry(queue.snapshot()[2]!.key);
    expect(running.map((r) => r.name)).toEqual(['a', 'b', 'c', 'd', 'e', 'a']);
    expect(queue.snapshot()[2]).toMatchObject({ state: 'preparing', error: null });
    running[3]!.resolve('att-d');
    await flush();
    expect(running.map((r) => r.name).at(-1)).toBe('c');
  });

  it('cancel a removed upload without an error, and let go of every preview on clear', async () => {
    const { running, upload } = controlledUploads();
    const { live, urls } = previews();
    const queue = new AttachmentQueue<Named>(upload, { previews: urls });
    queue.add([blobNamed('pic'), blobNamed('doc', 'application/pdf'), blobNamed('pic2')]);
    expect(live.size).toBe(2);

    queue.remove(queue.snapshot()[0]!.key);
    expect(running[0]!.hooks.signal.aborted).toBe(true);
    running[0]!.reject(new DOMException('Cancelled', 'AbortError'));
    await flush();
    expect(queue.snapshot().map((i) => i.file.name)).toEqual(['doc', 'pic2']);
    expect(live.size).toBe(1);

    queue.clear();
    expect(running.every((r) => r.hooks.signal.aborted)).toBe(true);
    expect(live.size).toBe(0);
    expect(queue.snapshot()).toEqual([]);
  });
});
