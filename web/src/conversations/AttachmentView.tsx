/** One attachment of a message, shown by its kind. Files without an address show as a card. */
import { Download, FileText } from 'lucide-react';
import type { Attachment } from '../stores';
import { formatFileSize } from '../service/attachments/attachmentRules';

function duration(ms: number | null | undefined): string {
  if (typeof ms !== 'number' || !Number.isFinite(ms) || ms <= 0) return '';
  const seconds = Math.round(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

export function kindOfMime(mime: string): string {
  const top = mime.split('/')[0]?.toLowerCase();
  return top === 'image' || top === 'video' || top === 'audio' ? top : 'file';
}

function FileCard({ attachment, note }: { attachment: Attachment; note?: string }) {
  const size = typeof attachment.bytes === 'number' ? formatFileSize(attachment.bytes) : '';
  const details = [note, size].filter(Boolean).join(' · ');
  const body = (
    <>
      <span className="file-icon" aria-hidden="true">
        <FileText size={18} />
      </span>
      <span className="file-text">
        <span className="file-name">{attachment.name || 'File'}</span>
        {details && <span className="file-details">{details}</span>}
      </span>
      {attachment.url && <Download size={16} aria-hidden="true" className="file-download" />}
    </>
  );
  return attachment.url ? (
    <a className="attachment file" href={attachment.url} target="_blank" rel="noreferrer" download={attachment.name}>
      {body}
    </a>
  ) : (
    <span className="attachment file">{body}</span>
  );
}

export function AttachmentView({ attachment }: { attachment: Attachment }) {
  const kind = attachment.kind ?? kindOfMime(attachment.mime ?? '');
  const picture = attachment.thumb_url ?? attachment.url;
  if (kind === 'image' && picture) {
    return (
      <a className="attachment image" href={attachment.url ?? picture} target="_blank" rel="noreferrer">
        <img src={picture} alt={attachment.name ?? 'Picture'} width={attachment.width ?? undefined} height={attachment.height ?? undefined} loading="lazy" />
      </a>
    );
  }
  if (kind === 'video' && attachment.url) {
    return <video className="attachment video" src={attachment.url} poster={attachment.thumb_url ?? undefined} controls preload="metadata" />;
  }
  if ((kind === 'audio' || kind === 'voice') && attachment.url) {
    return (
      <span className="attachment audio">
        {kind === 'voice' && <span className="file-details">Voice message {duration(attachment.duration_ms)}</span>}
        <audio src={attachment.url} controls preload="metadata" />
      </span>
    );
  }
  const note = kind === 'voice' ? `Voice message ${duration(attachment.duration_ms)}`.trim() : kind === 'image' ? 'Picture' : kind === 'video' ? 'Video' : kind === 'audio' ? 'Audio' : undefined;
  return <FileCard attachment={attachment} note={note} />;
}
