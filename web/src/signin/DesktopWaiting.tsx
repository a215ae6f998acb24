/** "Signing you in…": the wait for a sign-in that runs in the system browser or on the provider's page. */
import { useEffect, useState } from 'react';
import type { DesktopHandOff } from './desktopSignIn';
import { ProviderIcon } from './ProviderIcon';
import { PROVIDER_LABEL, type SignInProvider } from './providers';
import { SignInCard } from './SignInCard';

export function DesktopWaiting({ provider, handOff }: { provider: SignInProvider; handOff: DesktopHandOff | null }) {
  const [wait, setWait] = useState(handOff?.state ?? null);
  useEffect(() => {
    if (!handOff) return undefined;
    setWait(handOff.state);
    return handOff.watch(setWait);
  }, [handOff]);

  return (
    <SignInCard labelledBy="signin-waiting-title" view="waiting">
      <header className="signin-head">
        <span className="signin-provider-badge" aria-hidden="true">
          <ProviderIcon provider={provider} />
        </span>
        <h1 id="signin-waiting-title">Signing you in…</h1>
        <p>Continue with {PROVIDER_LABEL[provider]} in the secure sign-in window.</p>
      </header>
      {handOff && (
        <>
          <div className="signin-actions">
            <button type="button" className="btn-block" onClick={() => handOff.cancel()}>
              Cancel sign-in
            </button>
            {wait?.url && (
              <>
                <button type="button" className="btn-block" onClick={() => void handOff.reopen()}>
                  Reopen sign-in window
                </button>
                <button type="button" className="btn-block" onClick={() => void handOff.copy()}>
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
            <details className="signin-details">
              <summary>Browser did not open?</summary>
              <p>Open this address in your browser on this computer. Keep Moxlin open while you sign in.</p>
              <label className="field">
                Desktop sign-in address
                <input type="text" readOnly value={wait.url} onFocus={(e) => e.currentTarget.select()} />
              </label>
            </details>
          )}
        </>
      )}
    </SignInCard>
  );
}
