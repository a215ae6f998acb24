// @vitest-environment jsdom
// The New message dialog and the members panel over a real HTTP server on loopback: the people
// loaded for the workspace (the user left out), searching and picking with the keyboard, chips
// removed, a direct message or a named group posted, the service's refusal shown with the
// choice kept, and adding people to a group from the members panel.
import { act } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from '../service/testing/apiServer';
import { mount, settle, type Mounted } from '../testing/mount';
import { TooltipProvider } from '../ui/Tooltip';
import type { ChatSummary } from './chatRecords';

let api: ApiServer;
let ui: typeof import('./NewMessageDialog');
let panel: typeof import('./MembersPanel');
let shown: Mounted | null = null;

const PEOPLE = {
  members: [
    { kind: 'person', user_id: 'u-ada', name: 'Ada Lovell', avatar_url: null },
    { kind: 'person', user_id: 'u-ben', name: 'Ben Okafor', avatar_url: null },
    { kind: 'person', user_id: 'u-cleo', name: 'Cleo Marsh', avatar_url: null },
    { kind: 'agent', user_id: 'a-notes', name: 'Notes agent', avatar_url: null },
    { kind: 'person', user_id: 'u-dev', name: 'Dev Raman', avatar_url: null },
  ],
};

beforeAll(async () => {
  // jsdom has no layout: the floating panels' size watching has nothing to watch.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
  api = await startApiServer();
  vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  ui = await import('./NewMessageDialog');
  panel = await import('./MembersPanel');
});
afterAll(() => api.close());
afterEach(() => {
  shown?.unmount();
  shown = null;
  api.calls.length = 0;
  document.body.innerHTML = '';
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const $$ = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const optionNames = () => $$('[role="option"] .people-option-name').map((o) => o.textContent);
const chipNames = () => $$('.person-chip-name').map((c) => c.textContent);
const search = () => $<HTMLInputElement>('input[role="combobox"]')!;
const posted = (path: string) => api.calls.filter((c) => c.method === 'POST' && c.path === path).map((c) => JSON.parse(c.body) as unknown);

async function type(input: HTMLInputElement, text: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
async function press(target: Element, key: string) {
  await act(async () => {
    target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  });
}
async function click(element: Element | null) {
  expect(element).not.toBeNull();
  await act(async () => {
    (element as HTMLElement).click();
  });
}
const button = (name: string) => $$('button').find((b) => b.textContent === name || b.getAttribute('aria-label') === name) ?? null;

async function openNewMessage(onStarted: (id: string) => void) {
  shown = await mount(<ui.NewMessageDialog open onOpenChange={() => undefined} me="u-ada" project="a1b2c3d4" scope={null} onStarted={onStarted} />);
  await settle(() => expect(optionNames().length).toBeGreaterThan(0));
}

describe('the New message dialog', () => {
  it('offers everyone but the user, searches, picks with the keyboard and starts a direct message', async () => {
    api.on('GET /projects/a1b2c3d4/people', (_c, res) => json(res, 200, PEOPLE));
    api.on('POST /projects/a1b2c3d4/conversations', (_c, res) => json(res, 200, { conversation: { id: 'c-existing' }, created: false }));
    const started: string[] = [];
    await openNewMessage((id) => void started.push(id));
    expect(optionNames()).toEqual(['Ben Okafor', 'Cleo Marsh', 'Dev Raman']);
    expect(document.activeElement).toBe(search());

    await type(search(), 'ra');
    expect(optionNames()).toEqual(['Dev Raman']);
    await type(search(), 'c');
    await press(search(), 'ArrowDown');
    expect(search().getAttribute('aria-activedescendant')).toBe($('[role="option"][aria-selected="true"]')!.id);
    expect($('[role="option"][aria-selected="true"] .people-option-name')!.textContent).toBe('Cleo Marsh');
    await press(search(), 'Enter');
    expect(chipNames()).toEqual(['Cleo Marsh']);
    expect(search().value).toBe('');
    expect(optionNames()).toEqual(['Ben Okafor', 'Dev Raman']);
    expect(button('Open direct message')).not.toBeNull();
    expect($('input[placeholder]:not([role])')).toBeNull();

    await click(button('Open direct message'));
    await settle(() => expect(started).toEqual(['c-existing']));
    expect(posted('/projects/a1b2c3d4/conversations')).toEqual([{ kind: 'direct', member_ids: ['u-cleo'] }]);
  });

  it('closes once the chat is open and leaves the focus in its message field', async () => {
    api.on('GET /projects/a1b2c3d4/people', (_c, res) => json(res, 200, PEOPLE));
    api.on('POST /projects/a1b2c3d4/conversations', (_c, res) => json(res, 201, { conversation: { id: 'c-new' }, created: true }));
    // The conversation the app opens on start: a composer beside the button.
    const openChat = (id: string) => {
      const form = document.createElement('form');
      form.className = 'composer';
      form.dataset.chat = id;
      form.append(document.createElement('textarea'));
      document.body.append(form);
    };
    shown = await mount(
      <TooltipProvider>
        <ui.NewMessageButton me="u-ada" project="a1b2c3d4" scope={null} online={new Set()} onStarted={openChat} />
      </TooltipProvider>,
    );
    await click(button('New message'));
    await settle(() => expect(optionNames().length).toBeGreaterThan(0));
    await type(search(), 'cleo');
    await press(search(), 'Enter');
    await click(button('Open direct message'));
    await settle(() => expect($('[role="dialog"]')).toBeNull());
    // The dialog's focus scope hands focus on in a task after it unmounts, so it is waited for.
    await settle(() => expect(document.activeElement).toBe($('form.composer[data-chat="c-new"] textarea')));
  });

  it('makes a group of several, keeps the choice when the service refuses and shows its words', async () => {
    api.on('GET /projects/a1b2c3d4/people', (_c, res) => json(res, 200, PEOPLE));
    let refuse = true;
    api.on('POST /projects/a1b2c3d4/conversations', (_c, res) =>
      refuse ? json(res, 400, { code: 'bad_request', message: 'Everyone in a chat must be a member of this workspace who can see its area.' }) : json(res, 201, { conversation: { id: 'c-group' }, created: true }));
    const started: string[] = [];
    await openNewMessage((id) => void started.push(id));

    for (const typed of ['ben', 'dev', 'cleo']) {
      await type(search(), typed);
      await press(search(), 'Enter');
    }
    expect(chipNames()).toEqual(['Ben Okafor', 'Dev Raman', 'Cleo Marsh']);
    await press(search(), 'Backspace');
    expect(chipNames()).toEqual(['Ben Okafor', 'Dev Raman']);
    await click(button('Remove Ben Okafor'));
    expect(chipNames()).toEqual(['Dev Raman']);
    await type(search(), 'cl');
    await press(search(), 'Enter');
    const name = $<HTMLInputElement>('input[placeholder="Dev and Cleo"]')!;
    expect(name).not.toBeNull();
    await type(name, 'Launch crew');

    await click(button('Create group'));
    await settle(() => expect($('[role="alert"]')?.textContent).toBe('Everyone in a chat must be a member of this workspace who can see its area.'));
    expect(started).toEqual([]);
    expect(chipNames()).toEqual(['Dev Raman', 'Cleo Marsh']);
    expect(name.value).toBe('Launch crew');

    refuse = false;
    await click(button('Create group'));
    await settle(() => expect(started).toEqual(['c-group']));
    expect(posted('/projects/a1b2c3d4/conversations')).toEqual([
      { kind: 'group', name: 'Launch crew', member_ids: ['u-dev', 'u-cleo'] },
      { kind: 'group', name: 'Launch crew', member_ids: ['u-dev', 'u-cleo'] },
    ]);
  });

  it('says when the people cannot be loaded, and loads them on "Try again"', async () => {
    let fail = true;
    api.on('GET /projects/a1b2c3d4/people', (_c, res) =>
      fail ? json(res, 403, { code: 'forbidden', message: 'You can only work in the Spaces of this workspace that you belong to.' }) : json(res, 200, PEOPLE));
    shown = await mount(<ui.NewMessageDialog open onOpenChange={() => undefined} me="u-ada" project="a1b2c3d4" scope={null} onStarted={() => undefined} />);
    await settle(() => expect($('[role="alert"]')?.textContent).toContain('You can only work in the Spaces of this workspace that you belong to.'));
    fail = false;
    await click(button('Try again'));
    await settle(() => expect(optionNames()).toEqual(['Ben Okafor', 'Cleo Marsh', 'Dev Raman']));
  });
});

describe('the members panel', () => {
  const group: ChatSummary = {
    id: 'c-web',
    project_id: 'w1',
    kind: 'group',
    name: 'Website',
    members: [
      { id: 'u-cleo', name: 'Cleo Marsh', avatar_url: null },
      { id: 'u-ben', name: 'Ben Okafor', avatar_url: null },
      { id: 'u-ada', name: 'Ada Lovell', avatar_url: null },
    ],
    unread_count: 0,
    last_message: null,
  };

  it('lists the members (the user first, then who is online) and adds people to a group', async () => {
    api.on('GET /projects/a1b2c3d4/people', (_c, res) => json(res, 200, PEOPLE));
    api.on('POST /conversations/c-web/members', (_c, res) => json(res, 200, { conversation: { id: 'c-web' } }));
    let changed = 0;
    shown = await mount(
      <TooltipProvider>
        <panel.MembersPanel chat={group} me="u-ada" online={new Set(['u-cleo'])} project="a1b2c3d4" scope={null} onMembersChanged={() => void changed++} />
      </TooltipProvider>,
    );
    const trigger = button('3 members, 1 online');
    await act(async () => {
      trigger!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0 }));
      trigger!.click();
    });
    await settle(() => expect($$('.member-row').length).toBe(3));
    expect($$('.member-row').map((r) => [r.querySelector('.member-name')!.textContent, r.querySelector('.member-presence')!.textContent])).toEqual([
      ['Ada Lovell (you)', 'Away'],
      ['Cleo Marsh', 'Online'],
      ['Ben Okafor', 'Away'],
    ]);

    await click(button('Add people'));
    await settle(() => expect(optionNames()).toEqual(['Dev Raman']));
    await type(search(), 'd');
    await press(search(), 'Enter');
    await click(button('Add to group'));
    await settle(() => expect(changed).toBe(1));
    expect(posted('/conversations/c-web/members')).toEqual([{ add: ['u-dev'] }]);
  });

  it('has no "Add people" for a direct message', async () => {
    const direct: ChatSummary = { ...group, id: 'c-d', kind: 'direct', name: 'Ben Okafor', members: group.members.slice(1) };
    shown = await mount(
      <TooltipProvider>
        <panel.MembersPanel chat={direct} me="u-ada" online={new Set()} project="a1b2c3d4" scope={null} onMembersChanged={() => undefined} />
      </TooltipProvider>,
    );
    await click(button('2 members'));
    await settle(() => expect($$('.member-row').length).toBe(2));
    expect(button('Add people')).toBeNull();
  });
});
