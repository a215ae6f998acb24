// @vitest-environment jsdom
// The composer's hook: items show as the queue changes, and leaving the composer stops the
// uploads still running.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mount, settle, type Mounted } from '../../testing/mount';
import type { UploadHooks } from './attachmentQueue';
import { useAttachmentQueue, type AttachmentQueueView } from './useAttachmentQueue';

let mounted: Mounted | undefined;
afterEach(() => mounted?.unmount());

describe('useAttachmentQueue', () => {
  it('show the items and abort running uploads on unmount', async () => {
    const signals: AbortSignal[] = [];
    const upload = (_file: File, hooks: UploadHooks) => {
      signals.push(hooks.signal);
      return new Promise<string>(() => undefined);
    };
    let view: AttachmentQueueView<File> | undefined;
    function Composer() {
      view = useAttachmentQueue<File>(upload);
      return <ul>{view.items.map((item) => <li key={item.key}>{`${item.file.name} ${item.state}`}</li>)}</ul>;
    }
    mounted = await mount(<Composer />);
    let refusals: string[] = [];
    act(() => {
      refusals = view!.add([new File(['x'], 'a.pdf'), new File([], 'empty.txt')]);
    });
    expect(refusals).toEqual(['empty.txt is empty.']);
    await settle(() => expect(mounted!.container.textContent).toBe('a.pdf preparing'));
    expect(signals).toHaveLength(1);

    mounted.unmount();
    mounted = undefined;
    expect(signals[0]!.aborted).toBe(true);
  });
});
