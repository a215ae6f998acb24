// @vitest-environment jsdom
// The composer in the desktop client: the webview hands no pasted image to the page, so a paste
// that brings nothing usable, or Ctrl+V that no paste event follows, asks the host for the
// clipboard's picture, which then goes with the message as a screenshot. The host is a stand-in
// for the shell's bridge object (set before the bridge module reads its marker).
import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { SendOutcome } from '../stores';
import type { Draft } from '../stores/view/pendingMessage';
import { mount, settle, type Mounted } from '../testing/mount';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
const invoked: string[] = [];

let ui: typeof import('./Composer');
let shown: Mounted | null = null;

beforeAll(async () => {
  globalThis.__MOXLIN_DESKTOP__ = true;
  globalThis.__MOXLIN_IPC__ = {
    invoke: async (cmd: string) => {
      invoked.push(cmd);
      if (cmd === 'clipboard_image') return PNG.slice().buffer;
      throw `No command ${cmd} in this test.`;
    },
    listen: () => 0,
    unlisten: () => undefined,
    registerChannel: () => 0,
    unregisterChannel: () => undefined,
    windowLabel: 'main',
    webviewLabel: 'main',
  };
  ui = await import('./Composer');
});

afterEach(() => {
  shown?.unmount();
  shown = null;
  invoked.length = 0;
});

async function composer() {
  const sent: Draft[] = [];
  shown = await mount(
    <ui.Composer
      cid="c1"
      replyTo={null}
      onCancelReply={() => undefined}
      onTyping={() => undefined}
      send={async (draft): Promise<SendOutcome> => {
        sent.push(draft);
        return { ok: true, id: 'new' };
      }}
      restoreReply={() => undefined}
      upload={async () => 'attachment-1'}
    />,
  );
  const field = shown.container.querySelector('textarea')!;
  return { sent, field, container: shown.container };
}

function paste(target: Element, text: string): Event {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', {
    value: { files: [], getData: (type: string) => (type === 'text/plain' ? text : '') },
  });
  act(() => void target.dispatchEvent(event));
  return event;
}

const fileNames = (container: Element) => [...container.querySelectorAll('.composer-file .file-name')].map((e) => e.textContent);

describe('desktop composer screenshots', () => {
  it.each([
    ['a paste that brings nothing the page can use', (field: Element) => expect(paste(field, '').defaultPrevented).toBe(true)],
    ['Ctrl+V that no paste event follows', (field: Element) => act(() => void field.dispatchEvent(new KeyboardEvent('keydown', { key: 'v', ctrlKey: true, bubbles: true })))],
  ])('attaches the clipboard picture after %s and sends it with the message', async (_how, pasteIt) => {
    const { sent, field, container } = await composer();
    pasteIt(field);
    await settle(() => expect(fileNames(container)).toEqual([expect.stringMatching(/^Screenshot-\d+\.png$/)]));
    expect(invoked).toEqual(['clipboard_image']);

    act(() => void field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle(() => expect(sent).toHaveLength(1));
    expect(sent[0]!.attachments).toEqual([
      expect.objectContaining({ id: 'attachment-1', kind: 'image', mime: 'image/png', bytes: PNG.length, name: expect.stringMatching(/^Screenshot-\d+\.png$/) }),
    ]);
  });

  it('leaves a paste of text to the text box', async () => {
    const { field, container } = await composer();
    expect(paste(field, 'hello').defaultPrevented).toBe(false);
    await act(async () => undefined);
    expect(invoked).toEqual([]);
    expect(fileNames(container)).toEqual([]);
  });
});
