/**
 * Another tab or window changed who is signed in on this tab's slot: the tab asks whether to
 * carry on as the new account or go back to the one it was showing.
 */
import { useNavigate } from 'react-router';
import { Dialog } from '../ui/Dialog';
import { readDirectory } from './accountDirectory';
import { firstName, nameWithEmail } from './names';
import type { SessionRuntime } from './runtime';
import type { AccountChange } from './sessionLoad';
import { recordExpectedSwitch, writeTabAccount } from './tabRecords';
import './session.css';

export function AccountChangedDialog({ change, runtime, close }: { change: AccountChange; runtime: SessionRuntime; close(): void }) {
  const navigate = useNavigate();
  const { previous, current } = change;

  const carryOn = () => {
    writeTabAccount(current);
    close();
  };

  const useOld = async () => {
    const entry = readDirectory().find((e) => e.uid === previous.uid);
    if (entry) {
      runtime.accounts.switchToSlot(entry.slot);
      return;
    }
    // The old account is signed in nowhere here any more: it has to sign in again. Only this
    // browser's sign-in ends; the new account's service sessions elsewhere are left alone.
    recordExpectedSwitch();
    await runtime.tabClient.signOut().catch(() => undefined);
    close();
    void navigate('/signin');
  };

  return (
    <Dialog
      open
      required
      title="You are signed in as someone else now"
      description={
        <>
          This tab was using {nameWithEmail(previous.name, previous.email)}, but its sign-in is now {nameWithEmail(current.name, current.email)}. Another
          Moxlin tab or window changed it.
        </>
      }
    >
      <div className="session-choices">
        <button type="button" className="primary btn-large" onClick={carryOn}>
          Carry on as {firstName(current.name, current.email)}
        </button>
        <button type="button" className="btn-large" onClick={() => void useOld()}>
          Use {firstName(previous.name, previous.email)}
        </button>
      </div>
      <p className="session-note">To use more than one account, add them from your account menu: each tab then shows the account you chose.</p>
    </Dialog>
  );
}
