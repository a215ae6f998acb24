// @vitest-environment jsdom
// The workspace home through the real routes: the chats come unread first and open inside the
// same Space, the tasks card loads, the other places say what will show there, and a signed-out visitor is asked to sign in.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { closeApp, currentAddress, openApp, stubService } from '../testing/appHarness';
import { settle, type Mounted } from '../testing/mount';

const ME = { id: 'u-1', name: 'Ada Lovelace', email: 'ada@moxlin.test' };
const TEAM = { id: 'w-1', short_id: '1a2b3c4d', name: 'Northwind', main_access: true, sub_projects: [{ id: 's1', name: 'Design' }] };
const last = (id: string, at: string) => ({ id: `m-${id}`, seq: 1, conversation_id: id, author_id: 'u-2', author_name: 'Ben Okafor', body: `news in ${id}`, created_at: at });

const CHATS = {
  conversations: [
    { id: 'c-team', kind: 'project', name: 'General', members: [], unread_count: 0, last_message: last('c-team', '2025-03-01T09:00:00Z') },
    { id: 'c-old-unread', kind: 'group', name: 'Launch', members: [], unread_count: 2, last_message: last('c-old-unread', '2025-01-01T09:00:00Z') },
    { id: 'c-ben', kind: 'direct', name: 'Ben', members: [{ id: 'u-1', name: 'Ada Lovelace' }, { id: 'u-2', name: 'Ben Okafor' }], unread_count: 0, last_message: last('c-ben', '2025-03-02T09:00:00Z') },
  ],
};

let mounted: Mounted | undefined;
afterEach(() => {
  closeApp(mounted);
  mounted = undefined;
});

const rows = () => [...document.querySelectorAll<HTMLAnchorElement>('.home-chat')];

describe('workspace home', () => {
  it('lists the chats unread first, then recent, each opening in the same Space', async () => {
    const asked = stubService({
      '/projects': { status: 200, body: { projects: [TEAM] } },
      '/projects/1a2b3c4d-northwind?scope=s1': { status: 200, body: { project: TEAM } },
      '/projects/1a2b3c4d/conversations?section=chats&scope=s1': { status: 200, body: CHATS },
    });
    ({ mounted } = await openApp('/p/1a2b3c4d-northwind/home?scope=s1', { status: 'signedIn', me: ME }));
    await settle(() => expect(rows()).toHaveLength(3));
    expect(rows().map((a) => a.getAttribute('aria-label'))).toEqual(['Launch, 2 unread', 'Ben Okafor', 'General']);
    expect(rows()[0]!.getAttribute('href')).toBe('/p/1a2b3c4d-northwind/chat/c-old-unread?scope=s1');
    expect(document.querySelector('.home-head h1')?.textContent).toBe('Northwind');
    expect(document.querySelector('.home-space')?.textContent).toBe('Design');
    // The tasks card loads beside the page (the harness has no token, so it asks to sign in again).
    await settle(() => expect(document.querySelector('#home-card-your-tasks')?.closest('section')?.textContent).toContain('Sign in again.'));
    expect(document.body.textContent).not.toContain('not built');
    expect(asked).toContain('/projects/1a2b3c4d/conversations?section=chats&scope=s1');

    await act(async () => rows()[0]!.click());
    await settle(() => expect(currentAddress()).toBe('/p/1a2b3c4d-northwind/chat/c-old-unread?scope=s1'));
  });

  it('asks a signed-out visitor to sign in for the chats and loads none', async () => {
    const asked = stubService({ '/projects/1a2b3c4d': { status: 200, body: { project: TEAM } } });
    ({ mounted } = await openApp('/p/1a2b3c4d/home', { status: 'signedOut' }));
    await settle(() => expect(document.querySelector('.home-head h1')?.textContent).toBe('Northwind'));
    const signIn = [...document.querySelectorAll('a')].find((a) => a.textContent === 'Sign in');
    expect(signIn?.getAttribute('href')).toBe('/signin?next=%2Fp%2F1a2b3c4d%2Fhome');
    expect(asked.some((p) => p.includes('/conversations'))).toBe(false);
  });
});
