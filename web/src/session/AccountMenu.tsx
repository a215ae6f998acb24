/**
 * The account menu at the foot of the sidebar: who is signed in in this tab, the other accounts
 * signed in here with their unread messages (choosing one switches the tab), adding an account
 * and signing out. It keeps the other accounts' unread count, which the taskbar badge adds too.
 */
import { ChevronsUpDown, LogOut, UserPlus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { unreadInAnswer } from '../service/workspaces';
import { Avatar } from '../ui/Avatar';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../ui/Menu';
import { readDirectory, type DirectoryEntry } from './accountDirectory';
import type { AccountActions } from './accounts';
import { firstName } from './names';
import { startOtherAccountUnread, type OtherAccountUnread } from './otherAccountUnread';
import { useAccounts, useSession } from './SessionProvider';
import './session.css';

/** Other accounts' unread messages by slot, counted while the menu is mounted; `recount` on opening. */
function useOtherAccountUnread(accounts: AccountActions | null) {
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

function CountBadge({ count, label }: { count: number; label: string }) {
  if (count <= 0) return null;
  return (
    <span className="badge" aria-label={label}>
      {count > 99 ? '99+' : count}
    </span>
  );
}

const unreadLabel = (count: number) => `${count} unread`;

export function AccountMenu() {
  const { state, signOut } = useSession();
  const accounts = useAccounts();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const [open, setOpen] = useState(false);
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const unread = useOtherAccountUnread(accounts);

  useEffect(() => {
    if (!open || !accounts) return undefined;
    let active = true;
    // The stored list shows at once; the checked one (accounts whose sign-in ended elsewhere
    // dropped) replaces it.
    setOthers(readDirectory().filter((e) => e.slot !== accounts.tabSlot));
    accounts.otherSignedInAccounts().then((list) => active && setOthers(list), () => undefined);
    return () => {
      active = false;
    };
  }, [open, accounts]);

  if (state.status !== 'signedIn' || !accounts) return null;
  const { me } = state;
  const shownName = me.name || me.email;

  const openChange = (next: boolean) => {
    if (next) {
      setMessage(null);
      unread.recount();
    }
    setOpen(next);
  };
  const othersUnread = [...unread.counts.values()].reduce((sum, n) => sum + n, 0);

  const addAccount = async () => {
    const start = await accounts.beginAdding(`${pathname}${search}`);
    if (start.kind === 'full') setMessage(start.message);
    else void navigate(start.address);
  };

  const trigger = (
    <button type="button" className="account-menu-trigger ghost">
      <Avatar name={shownName} url={me.avatar_url ?? null} size="md" />
      <span className="account-text">
        <span className="account-name">{shownName}</span>
        {me.name && <span className="account-email">{me.email}</span>}
      </span>
      <CountBadge count={othersUnread} label={`${othersUnread} unread in your other accounts`} />
      <ChevronsUpDown size={16} aria-hidden="true" className="account-chevron" />
    </button>
  );

  return (
    <div className="account-menu">
      {message && (
        <p className="account-menu-message" role="status">
          {message}
        </p>
      )}
      <Menu trigger={trigger} label="Account" side="top" align="start" open={open} onOpenChange={openChange} className="account-menu-list">
        <MenuLabel className="account-current">
          <strong>{me.name}</strong>
          <span>{me.email}</span>
        </MenuLabel>
        <MenuSeparator />
        {others.map((entry) => (
          <MenuItem key={entry.slot} onSelect={() => accounts.switchToSlot(entry.slot)}>
            <Avatar name={entry.name || entry.email} url={entry.avatar} size="sm" />
            <span className="menu-grow">
              Switch to {entry.name || entry.email}
              {entry.name && <small>{entry.email}</small>}
            </span>
            <CountBadge count={unread.counts.get(entry.slot) ?? 0} label={unreadLabel(unread.counts.get(entry.slot) ?? 0)} />
          </MenuItem>
        ))}
        <MenuItem onSelect={() => void addAccount()}>
          <UserPlus size={16} aria-hidden="true" />
          Add another account
        </MenuItem>
        <MenuSeparator />
        <MenuItem onSelect={() => void signOut()}>
          <LogOut size={16} aria-hidden="true" />
          {others.length > 0 ? `Sign out of ${firstName(me.name, me.email)}` : 'Sign out'}
        </MenuItem>
        {others.length > 0 && (
          <MenuItem onSelect={() => void accounts.signOutAll()}>
            <LogOut size={16} aria-hidden="true" />
            Sign out of all accounts
          </MenuItem>
        )}
      </Menu>
    </div>
  );
}
