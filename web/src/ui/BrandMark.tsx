/** The product's mark (the window icon's letter on its tile), drawn in the theme's own colours. */
import './brandMark.css';

export function BrandMark({ size = 40, wordmark = false }: { size?: number; wordmark?: boolean }) {
  return (
    <span className="brand" aria-hidden="true">
      <svg className="brand-mark" width={size} height={size} viewBox="0 0 64 64" focusable="false">
        <rect className="brand-mark-tile" width="64" height="64" rx="14" />
        <path className="brand-mark-letter" d="M14 46V18h7l11 15 11-15h7v28h-7V30l-11 14-11-14v16z" />
      </svg>
      {wordmark && <span className="brand-word">Moxlin</span>}
    </span>
  );
}
