// @vitest-environment jsdom
// The route table behind the real browser router: every kind of route resolves, redirects
// replace the address, gated pages follow the session, and the workspace layout handles what
// loading the workspace gives.
import { afterEach, describe, expect, it } from 'vitest';
import { BrowserRouter } from 'react-router';
import { mount, settle, type Mounted } from '../testing/mount';
import type { SessionState } from '../session/sessionTypes';
import { closeApp, currentAddress, openApp, stubService, type ServiceAnswer } from '../testing/appHarness';
import { PageHost } from './PageHost';

const ME = { id: 'u-1', name: 'Ada Lovelace', email: 'ada@moxlin.test' };
const TEAM = { id: 'w-1', short_id: '1a2b3c4d', name: 'Team', main_access: true, sub_projects: [] };

let mounted: Mounted | undefined;
afterEach(() => {
  closeApp(mounted);
  mounted = undefined;
});

type Answer = ServiceAnswer;
const service = stubService;

async function open(path: string, state: SessionState = { status: 'signedOut' }) {
  const opened = await openApp(path, state);
  mounted = opened.mounted;
  return opened.session;
}

const here = currentAddress;
const shownPage = () => document.querySelector('[data-page]')?.getAttribute('data-page') ?? null;
const text = () => document.body.textContent ?? '';
const signedIn: SessionState = { status: 'signedIn', me: ME };

describe('routes', () => {
  it.each([
    ['/signin', signedIn, '/signin', 'signin'],
    ['/signin/desktop', signedIn, '/signin/desktop', 'signin-desktop'],
    ['/privacy/', signedIn, '/privacy/', 'privacy'],
    ['/share/files/abc', signedIn, '/share/files/abc', 'shared-file'],
    ['/invite/t1', { status: 'signedOut' }, '/invite/t1', 'invite'],
    ['/keys', signedIn, '/keys', 'keys'],
    ['/keys', { status: 'signedOut' }, '/signin', 'signin'],
    ['/feedback', signedIn, '/feedback', 'feedback'],
    ['/feedback/f-1', signedIn, '/feedback/f-1', 'feedback'],
    ['/connect/github', signedIn, '/connect/github', 'connect-github'],
    ['/connect/slack?state=admin', { status: 'signedOut' }, '/connect/slack?state=admin', 'connector-approval'],
    ['/connect/slack?admin_consent=True', { status: 'signedOut' }, '/connect/slack?admin_consent=True', 'connector-approval'],
    ['/connect/slack?code=1', { status: 'signedOut' }, '/signin', 'signin'],
    ['/nothing/at/all', { status: 'signedOut' }, '/', 'landing'],
    ['/p/1a2b3c4d', { status: 'signedOut' }, '/p/1a2b3c4d/home', 'home'],
    ['/p/1a2b3c4d?scope=s1', { status: 'signedOut' }, '/p/1a2b3c4d/home?scope=s1', 'home'],
    ['/p/1a2b3c4d-team/chat', { status: 'signedOut' }, '/p/1a2b3c4d-team/chat', 'chat'],
    ['/p/1a2b3c4d/chat/c-9', signedIn, '/p/1a2b3c4d/chat/c-9', 'conversation'],
    ['/p/1a2b3c4d/agents/new', signedIn, '/p/1a2b3c4d/agents/new', 'new-agent'],
    ['/p/1a2b3c4d/agents/a-1', signedIn, '/p/1a2b3c4d/agents/a-1', 'agent'],
    ['/p/1a2b3c4d/meetings/m-1', signedIn, '/p/1a2b3c4d/meetings/m-1', 'meeting'],
    ['/p/1a2b3c4d/sub-projects', signedIn, '/p/1a2b3c4d/sub-projects', 'spaces'],
  ] as [string, SessionState, string, string][])('%s (%j) ends on %s showing %s', async (path, state, finalPath, pageId) => {
    service({ '/projects': { status: 200, body: { projects: [TEAM] } }, '/projects/1a2b3c4d': { status: 200, body: { project: TEAM } }, '/projects/1a2b3c4d-team': { status: 200, body: { project: TEAM } }, '/projects/1a2b3c4d?scope=s1': { status: 200, body: { project: TEAM } } });
    await open(path, state);
    await settle(() => expect([here(), shownPage()]).toEqual([finalPath, pageId]));
  });

  it('shows the spinner while the session loads and the connection error screen when it failed', async () => {
    service({});
    await open('/account', { status: 'loading' });
    expect(document.querySelector('[role="status"][aria-label="Loading"]')).not.toBeNull();
    mounted!.unmount();
    const session = await open('/p/1a2b3c4d/chat', { status: 'error' });
    expect(text()).toContain("We couldn't reach Moxlin");
    document.querySelector<HTMLButtonElement>('.message-screen button')!.click();
    expect(session.retry).toHaveBeenCalled();
  });
});

describe('workspace layout', () => {
  it.each([
    ['a 401 while signed out', { status: 401, body: { code: 'unauthorized', message: 'Sign in.' } }, { status: 'signedOut' }, '/signin?next=%2Fp%2F1a2b3c4d%2Fchat%3Fmessage%3Dm1', 'signin'],
    ['a 404 while signed out', { status: 404, body: { code: 'not_found', message: 'No.' } }, { status: 'signedOut' }, '/signin?next=%2Fp%2F1a2b3c4d%2Fchat%3Fmessage%3Dm1', 'signin'],
  ] as [string, Answer, SessionState, string, string][])('%s goes to sign-in and back', async (_, answer, state, finalPath, pageId) => {
    service({ '/projects/1a2b3c4d': answer });
    await open('/p/1a2b3c4d/chat?message=m1', state);
    await settle(() => expect([here(), shownPage()]).toEqual([finalPath, pageId]));
  });

  it.each([
    ['unreachable', 'unreachable', signedIn, ["We couldn't reach Moxlin", 'Try again']],
    ['suspended', { status: 403, body: { code: 'suspended', message: 'Suspended.' } }, signedIn, ['This workspace is suspended', 'support@']],
    [
      'missing, signed in',
      { status: 404, body: { code: 'not_found', message: 'No.' } },
      signedIn,
      ["We couldn't find that workspace", 'Ask the owner', 'Signed in as ada@moxlin.test.', 'Your workspaces'],
    ],
    ['forbidden, signed out', { status: 403, body: { code: 'forbidden', message: 'No.' } }, { status: 'signedOut' }, ['If someone invited you, sign in', 'Sign in']],
  ] as [string, Answer, SessionState, string[]][])('a workspace that is %s says so', async (_, answer, state, sentences) => {
    service({ '/projects/1a2b3c4d': answer });
    await open('/p/1a2b3c4d/chat', state);
    await settle(() => sentences.forEach((s) => expect(text()).toContain(s)));
    expect(here()).toBe('/p/1a2b3c4d/chat');
  });

  it('loads again with the space scope and remembers the workspace for home', async () => {
    const limited = { ...TEAM, main_access: false, sub_projects: [{ id: 'space-1' }] };
    const asked = service({
      '/projects': { status: 200, body: { projects: [limited] } },
      '/projects/1a2b3c4d-team?scope=space-1': { status: 200, body: { project: limited } },
    });
    await open('/p/1a2b3c4d-team/settings', signedIn);
    await settle(() => expect(here()).toBe('/p/1a2b3c4d-team/home?scope=space-1'));
    await settle(() => expect(localStorage.getItem('moxlin.lastProject')).toBe('1a2b3c4d-team'));
    expect(asked).toContain('/projects/1a2b3c4d-team?scope=space-1');
  });
});

describe('home', () => {
  it('opens the only workspace when the page was opened on home', async () => {
    service({ '/projects': { status: 200, body: { projects: [TEAM] } }, '/projects/1a2b3c4d-team': { status: 200, body: { project: TEAM } } });
    await open('/', signedIn);
    await settle(() => expect(here()).toBe('/p/1a2b3c4d-team/home'));
  });

  it('sends a first-time user to start a workspace unless a deleted one can be restored', async () => {
    service({ '/projects': { status: 200, body: { projects: [] } }, '/projects?deleted=true': { status: 200, body: { projects: [] } } });
    await open('/', signedIn);
    await settle(() => expect(here()).toBe('/new?welcome=1'));
    mounted!.unmount();

    service({ '/projects': { status: 200, body: { projects: [] } }, '/projects?deleted=true': { status: 200, body: { projects: [{ ...TEAM, name: 'Old' }] } } });
    await open('/', signedIn);
    await settle(() => expect(document.querySelector('.deleted-workspaces')?.textContent).toContain('Restore'));
    expect(here()).toBe('/');
  });
});

describe('page host', () => {
  it('renders the public shared-link page outside every provider, and other shared pages inside them', async () => {
    window.history.replaceState(null, '', '/share/abc');
    mounted = await mount(
      <BrowserRouter>
        <PageHost />
      </BrowserRouter>,
    );
    expect(shownPage()).toBe('share');
    expect(document.querySelector('.app-frame')).toBeNull();
    expect(document.querySelector('.flash-toast')).toBeNull();
    mounted.unmount();

    window.history.replaceState(null, '', '/share/files/abc');
    mounted = await mount(
      <BrowserRouter>
        <PageHost />
      </BrowserRouter>,
    );
    expect(shownPage()).toBe('shared-file');
    expect(document.querySelector('.app-frame .page [data-page="shared-file"]')).not.toBeNull();
    expect(document.querySelector('.flash-toast')).not.toBeNull();
  });
});
