/** What the sign-in page says about the last attempt: an account that signs in another way, an account already signed in here, a failure. */
import { config } from '../config';
import { firstName } from '../session/names';
import { CopyButton } from './CopyButton';
import { duplicateDetail, MICROSOFT_APPROVAL_HINT } from './messages';
import { methodLabel, PROVIDER_LABEL, type SignInMethod } from './providers';
import type { SignInFailureShown, SignInView } from './signInFlow';

interface AccountExistsProps {
  view: Extract<SignInView, { kind: 'accountExists' }>;
  busy: boolean;
  onMethod(method: SignInMethod): void;
}

export function AccountExistsNotice({ view, busy, onMethod }: AccountExistsProps) {
  return (
    <div className="signin-notice" role="alert">
      <h2>{view.email} already has a Moxlin account</h2>
      <p>It signs in another way. Sign in to it once that way, and {PROVIDER_LABEL[view.provider]} works for it from then on.</p>
      <div className="actions">
        {view.methods.map((method) => (
          <button key={method} type="button" className="btn-block" disabled={busy} onClick={() => onMethod(method)}>
            Continue with {methodLabel(method)}
          </button>
        ))}
      </div>
    </div>
  );
}

export function DuplicateNotice({ view, onContinue }: { view: Extract<SignInView, { kind: 'duplicate' }>; onContinue(): void }) {
  return (
    <div className="signin-notice" role="alert">
      <h2>Already signed in</h2>
      <p>No duplicate account was added.</p>
      <p>{duplicateDetail(view.method, view.name, view.email)}</p>
      <button type="button" className="btn-block" onClick={onContinue}>
        Continue as {firstName(view.name, view.email)}
      </button>
    </div>
  );
}

export function FailureNotice({ failure }: { failure: SignInFailureShown }) {
  const approvalAddress = `${config.webAppOrigin}/microsoft-approve`;
  return (
    <div className="signin-failure" role="alert">
      <p>{failure.message}</p>
      {failure.microsoftHint && (
        <p>
          {MICROSOFT_APPROVAL_HINT} <span className="signin-address">{approvalAddress}</span>{' '}
          <CopyButton className="btn-small" text={approvalAddress} copied="Copied" failed="Could not copy.">
            Copy
          </CopyButton>
        </p>
      )}
    </div>
  );
}
