/**
 * The composer's draft: the words, the attached files and the notice under them, and what keys,
 * pastes and drops do with them. Files upload at once; the message carries them when sent. The
 * draft is cleared as the message goes into the list, and put back if it could not be kept.
 */
import { useRef, useState, type ChangeEvent, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { useClipboardScreenshots } from '../bridge/clipboardScreenshots';
import type { AttachmentUploader } from '../service/attachments/attachmentQueue';
import { useAttachmentQueue } from '../service/attachments/useAttachmentQueue';
import { uploadItem } from '../service/uploads/uploadItem';
import type { Message, SendOutcome } from '../stores';
import type { Draft } from '../stores/view/pendingMessage';
import { checkSend } from './composerRules';

export interface ComposerInput {
  cid: string;
  replyTo: Message | null;
  onCancelReply(): void;
  onTyping(): void;
  send(draft: Draft): Promise<SendOutcome>;
  restoreReply(message: Message | null): void;
  /** How a file becomes an attachment; the conversation's upload unless given. */
  upload?: AttachmentUploader<File>;
}

const MAX_ROWS = 10;

export function useComposer({ cid, replyTo, onCancelReply, onTyping, send, restoreReply, upload }: ComposerInput) {
  const [text, setText] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const files = useAttachmentQueue<File>(
    upload ??
      ((file, hooks) =>
        uploadItem({ target: { kind: 'conversation', conversation: cid }, file, signal: hooks.signal, onProgress: hooks.onProgress })),
  );

  const addFiles = (list: FileList | File[] | null) => {
    if (!list || list.length === 0) return;
    const refusals = files.add([...list]);
    setNotice(refusals.length ? refusals.join(' ') : null);
  };

  const submit = async () => {
    const check = checkSend(text, files.items);
    if (!check.ok) {
      setNotice(check.reason);
      return;
    }
    const draft: Draft = { body: check.body, replyTo, attachments: check.attachments };
    const before = { text, replyTo };
    setText('');
    setNotice(null);
    files.clear();
    field.current?.focus();
    const outcome = await send(draft);
    if (!outcome.ok) {
      // Nothing was kept on the device: the words come back so nothing is lost.
      setText(before.text);
      restoreReply(before.replyTo);
      setNotice(outcome.error);
    }
  };

  // In the desktop client a pasted screenshot comes from the host, since its webview does not
  // hand pasted images to the page.
  const screenshots = useClipboardScreenshots((file) => addFiles([file]));

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    screenshots.onKeyDown(event);
    if (event.key === 'Enter' && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      void submit();
    } else if (event.key === 'Escape' && replyTo) {
      event.preventDefault();
      onCancelReply();
    }
  };

  const onChange = (event: ChangeEvent<HTMLTextAreaElement>) => {
    setText(event.target.value);
    if (event.target.value.trim() !== '') onTyping();
  };

  const onPaste = (event: ClipboardEvent) => {
    const pasted = [...event.clipboardData.files];
    if (pasted.length > 0) {
      event.preventDefault();
      addFiles(pasted);
    } else {
      screenshots.onPaste(event);
    }
  };

  const onDrop = (event: DragEvent) => {
    if (event.dataTransfer.files.length === 0) return;
    event.preventDefault();
    addFiles(event.dataTransfer.files);
  };

  const rows = Math.min(MAX_ROWS, Math.max(1, text.split('\n').length));
  return { text, notice, rows, field, files, addFiles, submit, onKeyDown, onChange, onPaste, onDrop };
}
