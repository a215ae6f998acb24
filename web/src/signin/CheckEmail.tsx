/** "Check your email": the code from the link, typed here when the link opened elsewhere. */
import { useState } from 'react';
import { DevMailboxHint } from './DevMailboxHint';
import { SignInCard } from './SignInCard';

interface CheckEmailProps {
  email: string;
  busy: boolean;
  error: string | null;
  onCode(code: string): void;
  onBack(): void;
}

export function CheckEmail({ email, busy, error, onCode, onBack }: CheckEmailProps) {
  const [code, setCode] = useState('');
  return (
    <SignInCard labelledBy="check-email-title" view="checkEmail">
      <h1 id="check-email-title">Check your email</h1>
      <p>We sent a link to {email}. Tap it, and if it opens in another app or browser, it shows a 6-digit code. Type it here.</p>
      <DevMailboxHint />
      <form
        className="signin-email"
        onSubmit={(event) => {
          event.preventDefault();
          if (code.trim() !== '') onCode(code);
        }}
      >
        <label className="field">
          Code from the link
          <input className="signin-code-field" inputMode="numeric" autoComplete="one-time-code" maxLength={7} value={code} onChange={(e) => setCode(e.target.value)} />
        </label>
        <button type="submit" className="primary btn-large btn-block" disabled={busy} aria-busy={busy}>
          Sign in
        </button>
      </form>
      {error && (
        <p role="alert" className="signin-failure">
          {error}
        </p>
      )}
      <button type="button" className="ghost btn-block" onClick={onBack}>
        Use a different email
      </button>
    </SignInCard>
  );
}
