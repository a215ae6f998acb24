/**
 * The message composer: Enter sends, Shift+Enter starts a new line, Escape drops the reply
 * target. Files (picked, pasted or dropped) upload at once; the message carries them when sent.
 * In the desktop client a pasted screenshot comes from the host, since its webview does not hand
 * pasted images to the page. The draft is cleared as the message goes into the list, and put back
 * if it could not be kept.
 */
import { Paperclip, SendHorizontal, X } from 'lucide-react';
import { useRef, useState, type ChangeEvent, type ClipboardEvent, type DragEvent, type KeyboardEvent } from 'react';
import { useClipboardScreenshots } from '../bridge/clipboardScreenshots';
import type { AttachmentUploader } from '../service/attachments/attachmentQueue';
import { formatFileSize } from '../service/attachments/attachmentRules';
import { useAttachmentQueue } from '../service/attachments/useAttachmentQueue';
import { uploadItem } from '../service/uploads/uploadItem';
import type { Message, SendOutcome } from '../stores';
import type { Draft } from '../stores/view/pendingMessage';
import { checkSend } from './composerRules';

interface ComposerProps {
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

export function Composer({ cid, replyTo, onCancelReply, onTyping, send, restoreReply, upload }: ComposerProps) {
  const [text, setText] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);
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
  return (
    <form
      className="composer"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
      onDragOver={(event) => event.dataTransfer.types.includes('Files') && event.preventDefault()}
      onDrop={onDrop}
    >
      {replyTo && (
        <div className="composer-reply">
          <span>
            Replying to <strong>{replyTo.author_name ?? 'a message'}</strong>: {replyTo.body.slice(0, 140) || 'File'}
          </span>
          <button type="button" className="link-button" onClick={onCancelReply} aria-label="Cancel reply">
            Cancel
          </button>
        </div>
      )}
      {notice && (
        <p className="composer-notice" role="status">
          {notice}
        </p>
      )}
      <div className="composer-box">
        {files.items.length > 0 && (
          <ul className="composer-files" aria-label="Attached files">
            {files.items.map((item) => (
              <li key={item.key} className={`composer-file ${item.state}`}>
                {item.preview && <img src={item.preview} alt="" />}
                <span className="file-name">{item.file.name}</span>
                <span className="file-details">
                  {item.state === 'done'
                    ? formatFileSize(item.file.size)
                    : item.state === 'error'
                      ? item.error
                      : `${Math.round((100 * item.sent) / Math.max(1, item.file.size))}%`}
                </span>
                {item.state === 'error' && (
                  <button type="button" className="link-button" onClick={() => files.retry(item.key)}>
                    Retry
                  </button>
                )}
                <button type="button" className="ghost btn-icon composer-file-remove" aria-label={`Remove ${item.file.name}`} onClick={() => files.remove(item.key)}>
                  <X size={14} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
        <div className="composer-row">
          <button type="button" className="ghost btn-icon attach-button" aria-label="Attach files" onClick={() => picker.current?.click()}>
            <Paperclip size={18} aria-hidden="true" />
          </button>
          <input ref={picker} type="file" multiple hidden onChange={(event) => { addFiles(event.target.files); event.target.value = ''; }} />
          <textarea
            ref={field}
            aria-label="Message"
            placeholder="Write a message"
            value={text}
            rows={rows}
            onChange={onChange}
            onKeyDown={onKeyDown}
            onPaste={onPaste}
            autoFocus
          />
          <button type="submit" className="primary btn-icon send-button" aria-label="Send">
            <SendHorizontal size={16} aria-hidden="true" />
          </button>
        </div>
      </div>
    </form>
  );
}
