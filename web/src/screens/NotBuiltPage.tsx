/** A page of the route table whose own work comes later: it says so plainly. */
import { Construction } from 'lucide-react';
import { EmptyState } from '../ui/EmptyState';

export function NotBuiltPage({ page, title }: { page: string; title: string }) {
  return (
    <section className="not-built" data-page={page}>
      <EmptyState icon={<Construction size={22} />} title={title} level={1}>
        <p>This page is not built yet.</p>
      </EmptyState>
    </section>
  );
}
