/** The loading mark: a small ring that turns while something is on its way. */
import './spinner.css';

export function LoadingSpinner({ label, size = 'md' }: { label: string; size?: 'sm' | 'md' }) {
  return <span className={`ui-spinner ui-spinner-${size}`} role="status" aria-label={label} />;
}
