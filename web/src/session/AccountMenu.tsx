/**
 * The account menu of the application frame: who is signed in in this tab, the other accounts
 * signed in here (choosing one switches the tab), adding an account and signing out.
 */
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { readDirectory, type DirectoryEntry } from './accountDirectory';
import { firstName } from './names';
import { useAccounts, useSession } from './SessionProvider';
import './session.css';

function initials(name: string, email: string): string {
  const words = (name || email).trim().split(/\s+/).filter(Boolean);
  return words.slice(0, 2).map((w) => w[0]!.toUpperCase()).join('') || '?';
}

function Avatar({ name, email, url }: { name: string; email: string; url: string | null | undefined }) {
  if (url) return <img className="account-avatar" src={url} alt="" />;
  return (
    <span className="account-avatar" aria-hidden="true">
      {initials(name, email)}
    </span>
  );
}

export function AccountMenu() {
  const { state, signOut } = useSession();
  const accounts = useAccounts();
  const navigate = useNavigate();
  const { pathname, search } = useLocation();
  const [open, setOpen] = useState(false);
  const [others, setOthers] = useState<DirectoryEntry[]>([]);
  const [message, setMessage] = useState<string | null>(null);
  const menuId = useId();
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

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

  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return undefined;
    const closeOutside = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !trigger.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('mousedown', closeOutside);
    return () => document.removeEventListener('mousedown', closeOutside);
  }, [open]);

  if (state.status !== 'signedIn' || !accounts) return null;
  const { me } = state;

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) trigger.current?.focus();
  };

  const moveFocus = (event: KeyboardEvent) => {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => items[(index + items.length) % items.length]?.focus();
    switch (event.key) {
      case 'ArrowDown':
        go(at + 1);
        break;
      case 'ArrowUp':
        go(at - 1);
        break;
      case 'Home':
        go(0);
        break;
      case 'End':
        go(items.length - 1);
        break;
      case 'Escape':
        close(true);
        break;
      case 'Tab':
        close(false);
        return;
      default:
        return;
    }
    event.preventDefault();
  };

  const addAccount = async () => {
    const start = await accounts.beginAdding(`${pathname}${search}`);
    if (start.kind === 'full') {
      setMessage(start.message);
      close(true);
      return;
    }
    close(false);
    void navigate(start.address);
  };

  const act = (action: () => unknown) => () => {
    close(false);
    void action();
  };

  return (
    <div className="account-menu">
      <button
        ref={trigger}
        type="button"
        className="account-menu-trigger"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={menuId}
        onClick={() => {
          setMessage(null);
          setOpen(!open);
        }}
      >
        <Avatar name={me.name} email={me.email} url={me.avatar_url} />
        <span className="account-name">{me.name || me.email}</span>
      </button>
      {open && (
        <div ref={menu} id={menuId} className="account-menu-list" role="menu" aria-label="Account" onKeyDown={moveFocus}>
          <div className="account-current" role="presentation">
            <strong>{me.name}</strong>
            <span>{me.email}</span>
          </div>
          {others.map((entry) => (
            <button key={entry.slot} type="button" role="menuitem" onClick={act(() => accounts.switchToSlot(entry.slot))}>
              <Avatar name={entry.name} email={entry.email} url={entry.avatar} />
              <span>
                Switch to {entry.name || entry.email}
                {entry.name && <small>{entry.email}</small>}
              </span>
            </button>
          ))}
          <button type="button" role="menuitem" onClick={() => void addAccount()}>
            Add another account
          </button>
          <button type="button" role="menuitem" onClick={act(signOut)}>
            {others.length > 0 ? `Sign out of ${firstName(me.name, me.email)}` : 'Sign out'}
          </button>
          {others.length > 0 && (
            <button type="button" role="menuitem" onClick={act(accounts.signOutAll)}>
              Sign out of all accounts
            </button>
          )}
        </div>
      )}
      {message && (
        <p className="account-menu-message" role="status">
          {message}
        </p>
      )}
    </div>
  );
}
