/** The centred loading spinner of pages that wait for the session. */
import { LoadingSpinner } from '../ui/Spinner';

export function Spinner() {
  return (
    <div className="centred">
      <LoadingSpinner label="Loading" />
    </div>
  );
}
