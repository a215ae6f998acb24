/** A page of the route table whose own work comes later: it says so plainly. */
export function NotBuiltPage({ page, title }: { page: string; title: string }) {
  return (
    <section className="not-built" data-page={page}>
      <h1>{title}</h1>
      <p>This page is not built yet.</p>
    </section>
  );
}
