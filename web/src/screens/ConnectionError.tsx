/** Shown when the session could not be loaded: the service is unreachable or too slow. */
import { WifiOff } from 'lucide-react';
import { useSession } from '../session/SessionProvider';
import { EmptyState } from '../ui/EmptyState';

export function ConnectionError() {
  const { retry, signOut } = useSession();
  return (
    <div className="centred">
      <section className="message-screen" aria-labelledby="connection-error-title">
        <EmptyState
          icon={<WifiOff size={22} />}
          title="We couldn't reach Moxlin"
          level={1}
          titleId="connection-error-title"
          actions={
            <>
              <button type="button" className="primary" onClick={retry}>
                Try again
              </button>
              <button type="button" onClick={() => window.location.reload()}>
                Reload app
              </button>
              <button type="button" className="ghost" onClick={() => void signOut()}>
                Sign out
              </button>
            </>
          }
        >
          <p>Check your connection and try again.</p>
        </EmptyState>
      </section>
    </div>
  );
}
