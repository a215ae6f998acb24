// Home's choices and redirects and the public website's redirect: the pure rules the routes are
// built on.
import { describe, expect, it } from 'vitest';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { homeRedirect, homeView, type HomeRedirectInput } from './home/homeRules';
import { publicSiteStep } from './publicSite';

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
