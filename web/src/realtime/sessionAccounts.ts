/**
 * The other signed-in accounts of this page's session, for the secondary sockets: the account
 * directory's entries of other slots whose client, once loaded, still holds the entry's uid.
 */
import { readDirectory } from '../session/accountDirectory';
import type { SlotClients } from '../session/slotClient';
import type { OtherAccountsSource } from './otherAccounts';

export function otherAccountsOf(session: { slot: number; clients: SlotClients }): OtherAccountsSource {
  return async () => {
    const accounts = [];
    for (const entry of readDirectory()) {
      // Without the service's user id the account could not be named in addresses or events.
      if (entry.slot === session.slot || entry.userId === '') continue;
      if ((await session.clients.uidOf(entry.slot)) !== entry.uid) continue;
      const client = session.clients.get(entry.slot);
      accounts.push({
        slot: entry.slot,
        uid: entry.uid,
        userId: entry.userId,
        name: entry.name,
        email: entry.email,
        getToken: () => client.getIdToken().catch(() => null),
        currentUid: () => client.currentUser()?.uid ?? null,
      });
    }
    return accounts;
  };
}
