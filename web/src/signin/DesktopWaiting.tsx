/** "Signing you in…": the wait for a sign-in that runs in the system browser or on the provider's page. */
import { useEffect, useState } from 'react';
import type { DesktopHandOff } from './desktopSignIn';
import { PROVIDER_LABEL, type SignInProvider } from './providers';

export function DesktopWaiting({ provider, handOff }: { provider: SignInProvider; handOff: DesktopHandOff | null }) {
  const [wait, setWait] = useState(handOff?.state ?? null);
  useEffect(() => {
    if (!handOff) return undefined;
    setWait(handOff.state);
    return handOff.watch(setWait);
  }, [handOff]);

  return (
    <section className="signin-card" aria-labelledby="signin-waiting-title" data-view="waiting">
      <h1 id="signin-waiting-title">Signing you in…</h1>
      <p>Continue with {PROVIDER_LABEL[provider]} in the secure sign-in window.</p>
      {handOff && (
        <>
          <div className="actions">
            <button type="button" onClick={() => handOff.cancel()}>
              Cancel sign-in
            </button>
            {wait?.url && (
              <>
                <button type="button" onClick={() => void handOff.reopen()}>
                  Reopen sign-in window
                </button>
                <button type="button" onClick={() => void handOff.copy()}>
                  Copy sign-in link
                </button>
              </>
            )}
          </div>
          {wait?.status && (
            <p role="status" className="signin-status">
              {wait.status}
            </p>
          )}
          {wait?.url && (
            <details>
              <summary>Browser did not open?</summary>
              <p>Open this address in your browser on this computer. Keep Moxlin open while you sign in.</p>
              <label>
                Desktop sign-in address
                <input type="text" readOnly value={wait.url} onFocus={(e) => e.currentTarget.select()} />
              </label>
            </details>
          )}
        </>
      )}
    </section>
  );
}
