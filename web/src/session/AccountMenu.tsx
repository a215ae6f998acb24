/**
 * The account menu at the foot of the sidebar: who is signed in in this tab, the other accounts
 * signed in here with their unread messages (choosing one switches the tab), adding an account
 * and signing out. It keeps the other accounts' unread count, which the taskbar badge adds too.
 */
import { UserPlus } from 'lucide-react';
import { useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { Menu, MenuItem, MenuLabel, MenuSeparator } from '../ui/Menu';
import { AccountButton, OtherAccountItems, SignOutItems } from './AccountMenuParts';
import { useOtherAccountsWhenOpen, useOtherAccountUnread } from './accountMenuState';
import { useAccounts, useSession } from './SessionProvider';
import './session.css';

export function AccountMenu() {
  const { state, signOut } = useSession();
  const accounts = useAccounts();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const [open, setOpen] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const others = useOtherAccountsWhenOpen(open, accounts);
  const unread = useOtherAccountUnread(accounts);

  if (state.status !== 'signedIn' || !accounts) return null;
  const { me } = state;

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

  return (
    <div className="account-menu">
      {message && (
        <p className="account-menu-message" role="status">
          {message}
        </p>
      )}
      <Menu
        trigger={<AccountButton me={me} othersUnread={othersUnread} />}
        label="Account"
        side="top"
        align="start"
        open={open}
        onOpenChange={openChange}
        className="account-menu-list"
      >
        <MenuLabel className="account-current">
          <strong>{me.name}</strong>
          <span>{me.email}</span>
        </MenuLabel>
        <MenuSeparator />
        <OtherAccountItems others={others} unread={unread.counts} onSwitch={(slot) => accounts.switchToSlot(slot)} />
        <MenuItem onSelect={() => void addAccount()}>
          <UserPlus size={16} aria-hidden="true" />
          Add another account
        </MenuItem>
        <MenuSeparator />
        <SignOutItems me={me} withOthers={others.length > 0} onSignOut={() => void signOut()} onSignOutAll={() => void accounts.signOutAll()} />
      </Menu>
    </div>
  );
}
