/** What the account menu reads while it is mounted: the other accounts and their unread messages. */
import { useEffect, useState } from 'react';
import { unreadInAnswer } from '../service/workspaces';
import { readDirectory, type DirectoryEntry } from './accountDirectory';
import type { AccountActions } from './accounts';
import { startOtherAccountUnread, type OtherAccountUnread } from './otherAccountUnread';

/** Other accounts' unread messages by slot, counted while the menu is mounted; `recount` on opening. */
export function useOtherAccountUnread(accounts: AccountActions | null) {
  const [counts, setCounts] = useState<ReadonlyMap<number, number>>(new Map());
  const [counter, setCounter] = useState<OtherAccountUnread | null>(null);
  useEffect(() => {
    if (!accounts) return undefined;
    const started = startOtherAccountUnread({
      accounts: () => accounts.otherSignedInAccounts(),
      unreadOf: async (slot) => {
        const answer = await accounts.slotGet(slot, '/projects');
        return answer === null ? null : unreadInAnswer(answer);
      },
      onCounts: setCounts,
    });
    setCounter(started);
    return () => started.stop();
  }, [accounts]);
  return { counts, recount: () => counter?.recount() };
}

/**
 * The other accounts signed in here, read when the menu opens: the stored list shows at once; the
 * checked one (accounts whose sign-in ended elsewhere dropped) replaces it.
 */
export function useOtherAccountsWhenOpen(open: boolean, accounts: AccountActions | null): DirectoryEntry[] {
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  useEffect(() => {
    if (!open || !accounts) return undefined;
    let active = true;
    setOthers(readDirectory().filter((e) => e.slot !== accounts.tabSlot));
    accounts.otherSignedInAccounts().then((list) => active && setOthers(list), () => undefined);
    return () => {
      active = false;
    };
  }, [open, accounts]);
  return others;
}
