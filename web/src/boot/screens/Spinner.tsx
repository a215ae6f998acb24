/** The centred loading spinner of pages that wait for the session. */
export function Spinner() {
  return (
    <div className="centred">
      <div className="spinner" role="status" aria-label="Loading" />
    </div>
  );
}
