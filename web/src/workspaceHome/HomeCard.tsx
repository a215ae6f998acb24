/** One card of the workspace home: an icon and a title, an optional action, and its content. */
import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

export function HomeCard({ icon: Icon, title, action, children, wide = false }: { icon: LucideIcon; title: string; action?: ReactNode; children: ReactNode; wide?: boolean }) {
  const id = `home-card-${title.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`;
  return (
    <section className={wide ? 'card home-card home-card-wide' : 'card home-card'} aria-labelledby={id}>
      <header className="home-card-head">
        <span className="home-card-icon" aria-hidden="true">
          <Icon size={16} />
        </span>
        <h2 id={id}>{title}</h2>
        {action && <span className="home-card-action">{action}</span>}
      </header>
      {children}
    </section>
  );
}

/** What a card says while its feature has nothing to list. */
export function HomeCardNote({ children }: { children: ReactNode }) {
  return <p className="home-card-note">{children}</p>;
}
