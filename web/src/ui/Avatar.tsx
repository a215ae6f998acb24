/**
 * A person's (or chat's) round picture, or their initials on a colour of their own; with a
 * presence dot when presence is known. The colour comes from the name, so a person keeps it
 * on every screen and every device.
 */
import './avatar.css';

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const letters = words.length > 1 ? [words[0]![0], words[words.length - 1]![0]] : [words[0]?.[0]];
  return letters.filter(Boolean).join('').toUpperCase() || '?';
}

const HUES = 8;

/** One of a few hand-picked tints, chosen by a stable hash of the name. */
export function avatarTint(name: string): number {
  let hash = 0;
  for (const ch of name) hash = (hash * 31 + ch.codePointAt(0)!) >>> 0;
  return hash % HUES;
}

export type AvatarSize = 'xs' | 'sm' | 'md' | 'lg';

export function Avatar({ name, url, online, size = 'md', square = false }: { name: string; url: string | null; online?: boolean; size?: AvatarSize; square?: boolean }) {
  const shape = square ? ' square' : '';
  return (
    <span className={`avatar avatar-${size}${shape}`} aria-hidden="true">
      {url ? <img src={url} alt="" /> : <span className={`avatar-initials tint-${avatarTint(name)}`}>{initials(name)}</span>}
      {online !== undefined && <span className={online ? 'presence-dot online' : 'presence-dot'} />}
    </span>
  );
}
