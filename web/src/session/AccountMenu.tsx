/**
 * The account menu at the foot of the sidebar: who is signed in in this tab, the other accounts
 * signed in here (choosing one switches the tab), adding an account and signing out.
 */
import { ChevronsUpDown, LogOut, UserPlus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { Avatar } from '../ui/Avatar';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../ui/Menu';
import { readDirectory, type DirectoryEntry } from './accountDirectory';
import { firstName } from './names';
import { useAccounts, useSession } from './SessionProvider';
import './session.css';

export function AccountMenu() {
  const { state, signOut } = useSession();
  const accounts = useAccounts();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const [open, setOpen] = useState(false);
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  const [message, setMessage] = useState<string | null>(null);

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
    if (next) setMessage(null);
    setOpen(next);
  };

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
