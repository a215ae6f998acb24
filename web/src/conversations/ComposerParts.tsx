/** The composer's pieces above the field: the message being replied to, and the attached files with their progress. */
import { X } from 'lucide-react';
import type { AttachmentItem } from '../service/attachments/attachmentQueue';
import { formatFileSize } from '../service/attachments/attachmentRules';
import type { Message } from '../stores';

export function ReplyTarget({ replyTo, onCancel }: { replyTo: Message; onCancel(): void }) {
  return (
    <div className="composer-reply">
      <span>
        Replying to <strong>{replyTo.author_name ?? 'a message'}</strong>: {replyTo.body.slice(0, 140) || 'File'}
      </span>
      <button type="button" className="link-button" onClick={onCancel} aria-label="Cancel reply">
        Cancel
      </button>
    </div>
  );
}

const progressOf = (item: AttachmentItem<File>): string =>
  item.state === 'done'
    ? formatFileSize(item.file.size)
    : item.state === 'error'
      ? (item.error ?? '')
      : `${Math.round((100 * item.sent) / Math.max(1, item.file.size))}%`;

interface AttachedFilesProps {
  items: readonly AttachmentItem<File>[];
  onRetry(key: string): void;
  onRemove(key: string): void;
}

export function AttachedFiles({ items, onRetry, onRemove }: AttachedFilesProps) {
  if (items.length === 0) return null;
  return (
    <ul className="composer-files" aria-label="Attached files">
      {items.map((item) => (
        <li key={item.key} className={`composer-file ${item.state}`}>
          {item.preview && <img src={item.preview} alt="" />}
          <span className="file-name">{item.file.name}</span>
          <span className="file-details">{progressOf(item)}</span>
          {item.state === 'error' && (
            <button type="button" className="link-button" onClick={() => onRetry(item.key)}>
              Retry
            </button>
          )}
          <button type="button" className="ghost btn-icon composer-file-remove" aria-label={`Remove ${item.file.name}`} onClick={() => onRemove(item.key)}>
            <X size={14} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}
