/**
 * On the "check your email" view of a build for the dev stack: where the mail went, since the
 * emulator sends none. Builds for a real service show nothing.
 */
import { devMailboxAddress } from '../service/devMailbox';

export function DevMailboxHint() {
  const address = devMailboxAddress();
  if (address === null) return null;
  return (
    <p>
      Dev stack: no email is really sent. Open the link from the{' '}
      <a href={address} target="_blank" rel="noreferrer">
        dev mailbox
      </a>
      .
    </p>
  );
}
