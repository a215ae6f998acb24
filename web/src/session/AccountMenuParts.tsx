/** The account menu's button and its rows for the other accounts and for signing out. */
import { ChevronsUpDown, LogOut } from 'lucide-react';
import type { ComponentProps } from 'react';
import { Avatar } from '../ui/Avatar';
import { MenuItem } from '../ui/Menu';
import type { DirectoryEntry } from './accountDirectory';
import { firstName } from './names';
import type { MeRecord } from './sessionTypes';

export function CountBadge({ count, label }: { count: number; label: string }) {
  if (count <= 0) return null;
  return (
    <span className="badge" aria-label={label}>
      {count > 99 ? '99+' : count}
    </span>
  );
}

/** The menu's trigger: it passes on what the menu gives it (its handlers, state and ref). */
export function AccountButton({ me, othersUnread, ...trigger }: { me: MeRecord; othersUnread: number } & ComponentProps<'button'>) {
  const shownName = me.name || me.email;
  return (
    <button type="button" className="account-menu-trigger ghost" {...trigger}>
      <Avatar name={shownName} url={me.avatar_url ?? null} size="md" />
      <span className="account-text">
        <span className="account-name">{shownName}</span>
        {me.name && <span className="account-email">{me.email}</span>}
      </span>
      <CountBadge count={othersUnread} label={`${othersUnread} unread in your other accounts`} />
      <ChevronsUpDown size={16} aria-hidden="true" className="account-chevron" />
    </button>
  );
}

interface OtherAccountItemsProps {
  others: readonly DirectoryEntry[];
  unread: ReadonlyMap<number, number>;
  onSwitch(slot: number): void;
}

export function OtherAccountItems({ others, unread, onSwitch }: OtherAccountItemsProps) {
  return others.map((entry) => {
    const count = unread.get(entry.slot) ?? 0;
    return (
      <MenuItem key={entry.slot} onSelect={() => onSwitch(entry.slot)}>
        <Avatar name={entry.name || entry.email} url={entry.avatar} size="sm" />
        <span className="menu-grow">
          Switch to {entry.name || entry.email}
          {entry.name && <small>{entry.email}</small>}
        </span>
        <CountBadge count={count} label={`${count} unread`} />
      </MenuItem>
    );
  });
}

interface SignOutItemsProps {
  me: MeRecord;
  /** Other accounts are signed in here: name the one this signs out of, and offer all of them. */
  withOthers: boolean;
  onSignOut(): void;
  onSignOutAll(): void;
}

export function SignOutItems({ me, withOthers, onSignOut, onSignOutAll }: SignOutItemsProps) {
  return (
    <>
      <MenuItem onSelect={onSignOut}>
        <LogOut size={16} aria-hidden="true" />
        {withOthers ? `Sign out of ${firstName(me.name, me.email)}` : 'Sign out'}
      </MenuItem>
      {withOthers && (
        <MenuItem onSelect={onSignOutAll}>
          <LogOut size={16} aria-hidden="true" />
          Sign out of all accounts
        </MenuItem>
      )}
    </>
  );
}
