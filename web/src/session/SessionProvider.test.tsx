// @vitest-environment jsdom
// The session provider with its dialogs and the account menu, on fake slot clients (the
// identity provider's library is not loaded in unit tests) and a stubbed service.
import { act } from 'react';
import { BrowserRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle, type Mounted } from '../testing/mount';
import { saveDirectoryEntry } from './accountDirectory';
import { AccountMenu } from './AccountMenu';
import { createSessionRuntime, type SessionRuntime } from './runtime';
import { writeHint } from './sessionHints';
import { SessionProvider } from './SessionProvider';
import type { MeRecord } from './sessionTypes';
import { FIVE_ACCOUNTS_MESSAGE } from './slots';
import { writeTabAccount } from './tabRecords';
import { FakeSlotClient } from './testing/fakeSlotClient';

const ADA = { uid: 'uid-ada', email: 'ada@x.test', displayName: 'Ada Lovelace' };
const ADA_ME: MeRecord = { id: 'id-ada', name: 'Ada Lovelace', email: 'ada@x.test', avatar_url: null };

let mounted: Mounted | undefined;
let runtime: SessionRuntime | undefined;
afterEach(() => {
  mounted?.unmount();
  runtime?.stop();
  mounted = runtime = undefined;
  vi.unstubAllGlobals();
  localStorage.clear();
  sessionStorage.clear();
  window.history.replaceState(null, '', '/');
});

const directoryEntry = (slot: number, name: string) =>
  saveDirectoryEntry({ slot, uid: `uid-${slot}`, userId: `id-${slot}`, name, email: `${name.toLowerCase()}@x.test`, avatar: null });

async function signedInPage(me: MeRecord = ADA_ME) {
  const loadPage = vi.fn<(path: string) => void>();
  runtime = createSessionRuntime({
    slot: 0,
    createClient: (slot) => {
      const client = new FakeSlotClient(slot);
      if (slot === 0) client.setUser(ADA);
      else client.setUser({ uid: `uid-${slot}`, email: null, displayName: null });
      return client;
    },
    loadPage,
    reloadPage: vi.fn(),
  });
  writeHint(0, ADA.uid);
  mounted = await mount(
    <BrowserRouter>
      <SessionProvider runtime={runtime} fetchMe={async () => me}>
        <AccountMenu />
      </SessionProvider>
    </BrowserRouter>,
  );
  await settle(() => expect(document.querySelector('.account-menu-trigger')).not.toBeNull());
  return { loadPage };
}

const button = (label: string) => [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
const menuItem = (label: string) => [...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent?.trim() === label);
const click = (element: Element | undefined) => act(async () => void (element as HTMLElement).click());
// The menu opens on a pointer press or a key, as a user opens it; by key, focus lands on its first item.
const openAccountMenu = () =>
  act(async () => void document.querySelector('.account-menu-trigger')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
const dialogText = () => document.querySelector('[role="dialog"]')?.textContent ?? null;

describe('welcome question', () => {
  it('asks with the box unticked, shows the failure sentence, and saves the choice with PATCH /me', async () => {
    const bodies: unknown[] = [];
    let answer = 500;
    vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
      bodies.push(JSON.parse(String(init.body)));
      return new Response(JSON.stringify(answer === 200 ? { ...ADA_ME, product_news_choice_pending: false } : { code: 'internal', message: 'x' }), { status: answer });
    });
    await signedInPage({ ...ADA_ME, product_news_choice_pending: true });
    expect(dialogText()).toContain('Welcome to Moxlin');
    const box = document.querySelector<HTMLInputElement>('[role="dialog"] input[type="checkbox"]')!;
    expect(box.checked).toBe(false);
    await click(box);
    await click(button('Continue'));
    await settle(() => expect(dialogText()).toContain('We could not save your choice. Please try again.'));
    answer = 200;
    await click(button('Continue'));
    await settle(() => expect(dialogText()).toBeNull());
    expect(bodies).toEqual([{ product_news: true }, { product_news: true }]);
  });

  it('is not asked on a sign-in page', async () => {
    window.history.replaceState(null, '', '/signin?add=1');
    await signedInPage({ ...ADA_ME, product_news_choice_pending: true });
    expect(dialogText()).toBeNull();
  });
});

describe('account changed in another tab', () => {
  it('names both accounts and goes back to the old one on its slot', async () => {
    writeTabAccount({ uid: 'uid-1', name: 'Bob Stone', email: 'bob@x.test' });
    directoryEntry(1, 'Bob');
    const { loadPage } = await signedInPage();
    await settle(() => expect(dialogText()).not.toBeNull());
    expect(dialogText()).toBe(
      'You are signed in as someone else now' +
        'This tab was using Bob Stone (bob@x.test), but its sign-in is now Ada Lovelace (ada@x.test). Another Moxlin tab or window changed it.' +
        'Carry on as AdaUse Bob' +
        'To use more than one account, add them from your account menu: each tab then shows the account you chose.',
    );
    await click(button('Use Bob'));
    expect(sessionStorage.getItem('moxlin.slot')).toBe('1');
    expect(loadPage).toHaveBeenCalledWith('/');
  });
});

describe('account menu', () => {
  it('with one account offers "Sign out", which signs the tab out and starts afresh on /', async () => {
    vi.stubGlobal('fetch', async () => new Response(null, { status: 204 }));
    const { loadPage } = await signedInPage();
    await openAccountMenu();
    // Named "Account" for assistive technology (and the end-to-end tests), not by the trigger's text.
    const menu = document.querySelector('[role="menu"]')!;
    expect([menu.getAttribute('aria-label'), menu.getAttribute('aria-labelledby')]).toEqual(['Account', null]);
    const items = [...document.querySelectorAll('[role="menuitem"]')].map((e) => e.textContent);
    expect(items).toEqual(['Add another account', 'Sign out']);
    expect(document.activeElement?.textContent).toBe('Add another account');
    await click(menuItem('Sign out'));
    await settle(() => expect(loadPage).toHaveBeenCalledWith('/'));
    expect(localStorage.getItem('moxlin.session')).toBeNull();
    expect(document.querySelector('.account-menu-trigger')).toBeNull();
  });

  it('lists the other accounts to switch to, signs out by first name, and says when five are signed in', async () => {
    directoryEntry(1, 'Bob');
    directoryEntry(2, 'Cy');
    directoryEntry(3, 'Di');
    directoryEntry(4, 'Ed');
    await signedInPage();
    await openAccountMenu();
    await settle(() =>
      expect([...document.querySelectorAll('[role="menuitem"]')].map((e) => e.textContent)).toEqual([
        'BSwitch to Bobbob@x.test',
        'CSwitch to Cycy@x.test',
        'DSwitch to Didi@x.test',
        'ESwitch to Eded@x.test',
        'Add another account',
        'Sign out of Ada',
        'Sign out of all accounts',
      ]),
    );
    await click(menuItem('Add another account'));
    await settle(() => expect(document.querySelector('.account-menu-message')?.textContent).toBe(FIVE_ACCOUNTS_MESSAGE));
    expect(window.location.pathname).toBe('/');
  });

  it('shows each other account’s unread messages, read with that account’s token, and announces their total for the badge', async () => {
    directoryEntry(1, 'Bob');
    directoryEntry(2, 'Cy');
    const unread: Record<string, number[]> = { 'token-uid-1': [2, 3], 'token-uid-2': [1] };
    vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
      const token = String((init.headers as Record<string, string>).Authorization).replace('Bearer ', '');
      if (!url.endsWith('/api/v1/projects') || !(token in unread)) return new Response(null, { status: 404 });
      return Response.json({ projects: unread[token]!.map((n, i) => ({ id: `w${i}`, unread_count: n })) });
    });
    const totals: number[] = [];
    const onTotal = (event: Event) => totals.push((event as CustomEvent<number>).detail);
    window.addEventListener('moxlin.otherAccountCount', onTotal);
    try {
      await signedInPage();
      await settle(() => expect(totals.at(-1)).toBe(6));
      expect(document.querySelector('.account-menu-trigger .badge')?.getAttribute('aria-label')).toBe('6 unread in your other accounts');
      await openAccountMenu();
      await settle(() =>
        expect([...document.querySelectorAll('[role="menuitem"] .badge')].map((e) => e.getAttribute('aria-label'))).toEqual(['5 unread', '1 unread']),
      );
    } finally {
      window.removeEventListener('moxlin.otherAccountCount', onTotal);
    }
  });
});
