/** The ways to sign in: a button for each provider, and the form that asks for an email link. */
import type { FormEvent } from 'react';
import { ProviderIcon } from './ProviderIcon';
import { PROVIDER_LABEL, PROVIDERS, type SignInMethod, type SignInProvider } from './providers';

export function ProviderButtons({ busy, onProvider }: { busy: SignInMethod | null; onProvider(provider: SignInProvider): void }) {
  return (
    <div className="signin-providers">
      {PROVIDERS.map((provider) => (
        <button
          key={provider}
          type="button"
          className="provider-button btn-large btn-block"
          disabled={busy !== null}
          aria-busy={busy === provider}
          onClick={() => onProvider(provider)}
        >
          <ProviderIcon provider={provider} />
          Continue with {PROVIDER_LABEL[provider]}
          {busy === provider && '…'}
        </button>
      ))}
    </div>
  );
}

interface EmailLinkFormProps {
  /** Kept by the page, so that the address is still there after "Use a different email". */
  email: string;
  onEmail(email: string): void;
  busy: SignInMethod | null;
  onSend(email: string): void;
}

export function EmailLinkForm({ email, onEmail, busy, onSend }: EmailLinkFormProps) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (email.trim() !== '') onSend(email.trim());
  };
  return (
    <form className="signin-email" onSubmit={submit}>
      <p className="signin-divider">
        <span>or get a sign-in link</span>
      </p>
      <label className="field">
        Your email
        <input type="email" autoComplete="email" placeholder="you@example.com" value={email} onChange={(e) => onEmail(e.target.value)} />
      </label>
      <button type="submit" className="primary btn-large btn-block" disabled={busy !== null} aria-busy={busy === 'email'}>
        Email me a link
        {busy === 'email' && '…'}
      </button>
    </form>
  );
}
