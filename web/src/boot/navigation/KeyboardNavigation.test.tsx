// @vitest-environment jsdom
// The keyboard in the application frame. The quick switcher: Ctrl+K opens it over the open
// workspace with unread chats first, typing narrows it, Enter opens the pick inside the same
// Space, the sidebar's button and Escape open and close it. G then a letter opens a section
// (not while typing), and "?" lists the shortcuts.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeApp, currentAddress, openApp, stubService } from '../../testing/appHarness';
import { settle, type Mounted } from '../../testing/mount';

const ME = { id: 'u-1', name: 'Ada Lovelace', email: 'ada@moxlin.test' };
const TEAM = { id: 'w-1', short_id: '1a2b3c4d', name: 'Northwind', main_access: true, unread_count: 2, sub_projects: [{ id: 's1', name: 'Design' }] };
const HARBOR = { id: 'w-2', short_id: '9f8e7d6c', name: 'Harbor Research', main_access: true, unread_count: 0 };
const last = (id: string, at: string) => ({ id: `m-${id}`, seq: 1, conversation_id: id, author_id: 'u-2', body: 'hello', created_at: at });
const CHATS = {
  conversations: [
    { id: 'c-team', kind: 'project', name: 'General', members: [], unread_count: 0, last_message: last('c-team', '2025-03-01T09:00:00Z') },
    { id: 'c-ben', kind: 'direct', name: 'Ben', members: [{ id: 'u-1', name: 'Ada Lovelace' }, { id: 'u-2', name: 'Ben Okafor' }], unread_count: 2, last_message: last('c-ben', '2025-01-01T09:00:00Z') },
  ],
};

let mounted: Mounted | undefined;
beforeEach(() => {
  // jsdom lays nothing out: the list measures itself and scrolls its selection into view.
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollIntoView = () => undefined;
});
afterEach(() => {
  closeApp(mounted);
  mounted = undefined;
});

async function openWorkspace() {
  stubService({
    '/projects': { status: 200, body: { projects: [TEAM, HARBOR] } },
    '/projects/1a2b3c4d-northwind?scope=s1': { status: 200, body: { project: TEAM } },
    '/projects/1a2b3c4d/conversations?section=chats&scope=s1': { status: 200, body: CHATS },
  });
  ({ mounted } = await openApp('/p/1a2b3c4d-northwind/home?scope=s1', { status: 'signedIn', me: ME }, { frame: true }));
  await settle(() => expect(document.querySelector('.switcher-button')).not.toBeNull());
}

const key = (init: KeyboardEventInit, target: EventTarget = document.activeElement ?? document.body) =>
  act(async () => void target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })));
const input = () => document.querySelector<HTMLInputElement>('[role="combobox"]');
const options = () => [...document.querySelectorAll('[role="option"]')].map((o) => o.querySelector('.switcher-label')?.textContent);
const selected = () => document.querySelector('[role="option"][aria-selected="true"] .switcher-label')?.textContent;

async function type(text: string) {
  const field = input()!;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setValue.call(field, text);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('quick switcher', () => {
  it('opens on Ctrl+K with unread chats first and opens the pick with Enter, keeping the Space', async () => {
    await openWorkspace();
    await key({ key: 'k', ctrlKey: true }, document.body);
    await settle(() => expect(options().slice(0, 2)).toEqual(['Ben Okafor', 'General']));
    expect(document.activeElement).toBe(input());
    expect(selected()).toBe('Ben Okafor');
    expect(options()).toContain('Go to Tasks');
    expect(options()).toContain('Harbor Research');

    await type('tas');
    await settle(() => expect(selected()).toBe('Go to Tasks'));
    await key({ key: 'Enter' });
    await settle(() => expect(currentAddress()).toBe('/p/1a2b3c4d-northwind/tasks?scope=s1'));
    expect(input()).toBeNull();
  });

  it('opens from the sidebar button, moves with the arrows, and closes on Escape without going anywhere', async () => {
    await openWorkspace();
    await act(async () => document.querySelector<HTMLButtonElement>('.switcher-button')!.click());
    await settle(() => expect(selected()).toBe('Ben Okafor'));
    await key({ key: 'ArrowDown' });
    expect(selected()).toBe('General');
    await type('zzzz');
    await settle(() => expect(document.body.textContent).toContain('Nothing matches “zzzz”.'));
    await key({ key: 'Escape' });
    await settle(() => expect(input()).toBeNull());
    expect(currentAddress()).toBe('/p/1a2b3c4d-northwind/home?scope=s1');

    // Opened again, it starts afresh.
    await key({ key: 'k', ctrlKey: true }, document.body);
    await settle(() => expect(input()?.value).toBe(''));
  });
});

describe('section keys and the shortcut list', () => {
  it('opens a section with G then its letter, keeping the Space, but not while typing in a field', async () => {
    await openWorkspace();
    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    await key({ key: 'g' }, field);
    await key({ key: 'c' }, field);
    expect(currentAddress()).toBe('/p/1a2b3c4d-northwind/home?scope=s1');
    field.remove();

    await key({ key: 'g' }, document.body);
    await key({ key: 'c' }, document.body);
    await settle(() => expect(currentAddress()).toBe('/p/1a2b3c4d-northwind/chat?scope=s1'));
  });

  it('lists the shortcuts on "?", the sections with their letters among them', async () => {
    await openWorkspace();
    await key({ key: '?', shiftKey: true }, document.body);
    const dialog = () => document.querySelector('[role="dialog"]');
    await settle(() => expect(dialog()?.textContent).toContain('Keyboard shortcuts'));
    const row = [...dialog()!.querySelectorAll('.shortcut-row')].find((r) => r.querySelector('dt')?.textContent === 'Go to Boards');
    expect([...row!.querySelectorAll('kbd')].map((k) => k.textContent)).toEqual(['G', 'B']);
    expect(dialog()!.textContent).toContain('Next chat');
    // A browser keeps Ctrl+digits and its own zoom keys.
    expect(dialog()!.textContent).not.toContain('View size');
  });
});
