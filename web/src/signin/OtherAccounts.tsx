/** "Still signed in on this browser": the other accounts of the browser, each a way back in. */
import { useEffect, useRef, useState } from 'react';
import type { DirectoryEntry } from '../session/accountDirectory';
import type { AccountActions } from '../session/accounts';
import { Avatar } from '../ui/Avatar';

/** The browser's other signed-in accounts, read once per visit of the page. */
export function useOtherAccounts(accounts: AccountActions): DirectoryEntry[] {
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  const source = useRef(accounts);
  useEffect(() => {
    let live = true;
    source.current.otherSignedInAccounts().then(
      (entries) => live && setOthers(entries),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return others;
}

export function OtherAccounts({ others, onContinue }: { others: DirectoryEntry[]; onContinue(entry: DirectoryEntry): void }) {
  if (others.length === 0) return null;
  return (
    <div className="signin-others">
      <h2>Still signed in on this browser</h2>
      <ul>
        {others.map((entry) => (
          <li key={entry.slot}>
            <button type="button" className="signin-other btn-block" onClick={() => onContinue(entry)}>
              <Avatar name={entry.name || entry.email} url={entry.avatar} size="sm" />
              Continue as {entry.name || entry.email}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
