// Workspace references, home's choices and redirects, space scoping and the public website's
// redirect: the pure rules the routes are built on.
import { describe, expect, it } from 'vitest';
import { homeRedirect, homeView, type HomeRedirectInput } from './home/homeRules';
import { publicSiteStep } from './publicSite';
import { spaceRedirect } from './workspaces/spaceAccess';
import { refNamesWorkspace, shortIdOfRef, workspaceRef, workspaceSlug } from './workspaces/workspaceRef';
import type { WorkspaceSummary } from './workspaces/workspaceTypes';

describe('workspace references', () => {
  it.each([
    ['Team', '1a2b3c4d-team'],
    ['  Design & Build!! 2025 ', '1a2b3c4d-design-build-2025'],
    // Decomposition leaves accents as separate marks, which count as characters outside a-z.
    ['Crème Brûlée Café', '1a2b3c4d-cre-me-bru-le-e-cafe'],
    ['ＦＵＬＬ　ＷＩＤＴＨ ①', '1a2b3c4d-full-width-1'],
    ['Straße', '1a2b3c4d-stra-e'],
    ['日本語', '1a2b3c4d'],
    ['', '1a2b3c4d'],
    ['a'.repeat(45), `1a2b3c4d-${'a'.repeat(40)}`],
    // Cut after trimming, as the service does: a dash at position 40 stays.
    [`${'a'.repeat(39)} b`, `1a2b3c4d-${'a'.repeat(39)}-`],
  ])('%j gives %s', (name, ref) => {
    expect(workspaceRef('1a2b3c4d', name)).toBe(ref);
    expect(workspaceSlug(name).length).toBeLessThanOrEqual(40);
  });

  it('finds the short id in a reference and matches only whole short ids', () => {
    expect(shortIdOfRef('1a2b3c4d-team-x')).toBe('1a2b3c4d');
    expect(shortIdOfRef('1a2b3c4d')).toBe('1a2b3c4d');
    expect(refNamesWorkspace('1a2b3c4d-team', '1a2b3c4d')).toBe(true);
    expect(refNamesWorkspace('1a2b3c4d', '1a2b3c4d')).toBe(true);
    expect(refNamesWorkspace('1a2b3c4de', '1a2b3c4d')).toBe(false);
    expect(refNamesWorkspace('1a2b3c4', '1a2b3c4d')).toBe(false);
  });
});

describe('home', () => {
  it.each([
    // desktop, public site, session, stored session -> view
    [true, false, 'signedOut', true, 'signin'],
    [true, false, 'loading', false, 'workspaces'],
    [true, false, 'error', false, 'workspaces'],
    [false, true, 'signedIn', true, 'landing'],
    [false, false, 'signedOut', true, 'landing'],
    [false, false, 'loading', false, 'landing'],
    [false, false, 'loading', true, 'workspaces'],
    [false, false, 'signedIn', false, 'workspaces'],
    [false, false, 'error', false, 'workspaces'],
  ] as const)('desktop %s, public site %s, %s, stored %s: %s', (desktop, onPublicSite, session, storedSession, view) => {
    expect(homeView({ desktop, onPublicSite, session, storedSession })).toBe(view);
  });

  const ws = (short_id: string, name: string): WorkspaceSummary => ({ id: `id-${short_id}`, short_id, name });
  const two = [ws('1a2b3c4d', 'Team'), ws('99887766', 'Other')];
  const base: HomeRedirectInput = { workspaces: two, lastProject: null, viewportWidth: 1280, historyIndex: 0 };

  it.each<[string, Partial<HomeRedirectInput>, ReturnType<typeof homeRedirect>]>([
    ['last opened, wide window', { lastProject: '99887766-old-name', historyIndex: 3 }, { kind: 'go', to: '/p/99887766-other/home' }],
    ['last opened at exactly 768 px', { lastProject: '99887766', viewportWidth: 768, historyIndex: 3 }, { kind: 'go', to: '/p/99887766-other/home' }],
    ['last opened, narrow window, later entry', { lastProject: '99887766', viewportWidth: 767, historyIndex: 3 }, null],
    ['last opened no longer listed, several', { lastProject: 'deadbeef' }, null],
    ['one workspace, first entry', { workspaces: [two[0]!] }, { kind: 'go', to: '/p/1a2b3c4d-team/home' }],
    ['one workspace, later entry', { workspaces: [two[0]!], historyIndex: 1 }, null],
    ['one workspace, unknown entry', { workspaces: [two[0]!], historyIndex: null }, null],
    ['no workspaces, first entry', { workspaces: [] }, { kind: 'welcomeUnlessDeleted' }],
    ['no workspaces, later entry', { workspaces: [], historyIndex: 2 }, null],
  ])('%s', (_, change, expected) => {
    expect(homeRedirect({ ...base, ...change })).toEqual(expected);
  });
});

describe('members limited to Spaces', () => {
  const SPACE = '0f8fad5b-d9cb-469f-a165-70867728950e';
  const limited: WorkspaceSummary = { id: 'w', short_id: '1a2b3c4d', name: 'T', main_access: false, sub_projects: [{ id: SPACE }, { id: 'second' }] };
  const redirect = (tab: string, query = '', workspace: WorkspaceSummary | undefined = limited, rest = '') =>
    spaceRedirect({ ref: '1a2b3c4d-t', tab, rest, search: new URLSearchParams(query), workspace });

  it('adds the first Space as scope and keeps the rest of the address', () => {
    expect(redirect('chat', 'message=m1', limited, '/c1')).toBe(`/p/1a2b3c4d-t/chat/c1?message=m1&scope=${SPACE}`);
    expect(redirect('tasks', 'scope=second')).toBeNull();
  });

  it('sends main-area tabs home within the scope', () => {
    expect(redirect('settings', 'scope=second')).toBe('/p/1a2b3c4d-t/home?scope=second');
    expect(redirect('people')).toBe(`/p/1a2b3c4d-t/home?scope=${SPACE}`);
  });

  it('leaves members with main access, workspaces without Spaces and unknown workspaces alone', () => {
    expect(redirect('settings', '', { ...limited, main_access: true })).toBeNull();
    expect(redirect('settings', '', { ...limited, sub_projects: [] })).toBeNull();
    expect(spaceRedirect({ ref: '1a2b3c4d', tab: 'settings', rest: '', search: new URLSearchParams(), workspace: undefined })).toBeNull();
  });
});

describe('public website', () => {
  const PUBLIC = 'https://moxlin.test';
  const APP = 'https://app.moxlin.test';
  it.each([
    ['https://moxlin.test/', 'publicSite'],
    ['https://moxlin.test/pricing/', 'publicSite'],
    ['https://moxlin.test/terms', 'publicSite'],
    ['https://moxlin.test/p/1a2b3c4d/chat?x=1#y', `redirect ${APP}/p/1a2b3c4d/chat?x=1#y`],
    ['https://moxlin.test/pricing/extra', `redirect ${APP}/pricing/extra`],
    ['https://app.moxlin.test/pricing', 'app'],
  ])('%s: %s', (address, expected) => {
    const step = publicSiteStep(new URL(address), PUBLIC, APP);
    expect(step.kind === 'redirect' ? `redirect ${step.to}` : step.kind).toBe(expected);
  });

  it('never redirects when one origin serves both (the local stack)', () => {
    expect(publicSiteStep(new URL('http://127.0.0.1:5180/p/1a2b3c4d'), 'http://127.0.0.1:5180', 'http://127.0.0.1:5180').kind).toBe('app');
  });
});
