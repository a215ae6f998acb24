/** Shown when the session could not be loaded: the service is unreachable or too slow. */
import { useSession } from '../../session/SessionProvider';

export function ConnectionError() {
  const { retry, signOut } = useSession();
  return (
    <div className="centred">
      <section className="message-screen" aria-labelledby="connection-error-title">
        <h1 id="connection-error-title">We couldn't reach Moxlin</h1>
        <p>Check your connection and try again.</p>
        <div className="actions">
          <button type="button" onClick={retry}>
            Try again
          </button>
          <button type="button" onClick={() => window.location.reload()}>
            Reload app
          </button>
          <button type="button" onClick={() => void signOut()}>
            Sign out
          </button>
        </div>
      </section>
    </div>
  );
}
