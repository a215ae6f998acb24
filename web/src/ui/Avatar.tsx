/** A person's (or chat's) round picture, or their initials; with a presence dot when known. */
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  const letters = words.length > 1 ? [words[0]![0], words[words.length - 1]![0]] : [words[0]?.[0]];
  return letters.filter(Boolean).join('').toUpperCase() || '?';
}

export function Avatar({ name, url, online }: { name: string; url: string | null; online?: boolean }) {
  return (
    <span className="avatar" aria-hidden="true">
      {url ? <img src={url} alt="" /> : <span className="avatar-initials">{initials(name)}</span>}
      {online !== undefined && <span className={online ? 'presence-dot online' : 'presence-dot'} />}
    </span>
  );
}
