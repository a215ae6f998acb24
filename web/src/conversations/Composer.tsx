/**
 * The message composer: Enter sends, Shift+Enter starts a new line, Escape drops the reply
 * target. Files (picked, pasted or dropped) upload at once; the message carries them when sent.
 * The draft and what keys, pastes and drops do with it are in useComposer.
 */
import { Paperclip, SendHorizontal } from 'lucide-react';
import { useRef } from 'react';
import { AttachedFiles, ReplyTarget } from './ComposerParts';
import { useComposer, type ComposerInput } from './useComposer';

export function Composer(props: ComposerInput) {
  const { replyTo, onCancelReply } = props;
  const composer = useComposer(props);
  const { files } = composer;
  const picker = useRef<HTMLInputElement>(null);

  return (
    <form
      className="composer"
      onSubmit={(event) => {
        event.preventDefault();
        void composer.submit();
      }}
      onDragOver={(event) => event.dataTransfer.types.includes('Files') && event.preventDefault()}
      onDrop={composer.onDrop}
    >
      {replyTo && <ReplyTarget replyTo={replyTo} onCancel={onCancelReply} />}
      {composer.notice && (
        <p className="composer-notice" role="status">
          {composer.notice}
        </p>
      )}
      <div className="composer-box">
        <AttachedFiles items={files.items} onRetry={files.retry} onRemove={files.remove} />
        <div className="composer-row">
          <button type="button" className="ghost btn-icon attach-button" aria-label="Attach files" onClick={() => picker.current?.click()}>
            <Paperclip size={18} aria-hidden="true" />
          </button>
          <input
            ref={picker}
            type="file"
            multiple
            hidden
            onChange={(event) => {
              composer.addFiles(event.target.files);
              event.target.value = '';
            }}
          />
          <textarea
            ref={composer.field}
            aria-label="Message"
            placeholder="Write a message"
            value={composer.text}
            rows={composer.rows}
            onChange={composer.onChange}
            onKeyDown={composer.onKeyDown}
            onPaste={composer.onPaste}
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
