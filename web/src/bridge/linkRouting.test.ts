// The rules that decide where outside addresses lead: clicked links in desktop mode, deep links
// and clicked notifications. Tables of accepted and refused shapes.
import { describe, expect, it } from 'vitest';
import { targetText } from './addressRules';
import { deepLinkTarget, notificationTarget } from './deepLinkRules';
import { decideLink, type LinkContext } from './linkRules';

const UUID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const UUID2 = '7c9e6679-7425-40de-944b-e07fc1f90ae7';
const TOKEN = 'A'.repeat(43);

const desktop: LinkContext = {
  pageOrigin: 'app://localhost',
  webAppOrigin: 'https://app.moxlin.test',
  publicSiteOrigin: 'https://moxlin.test',
  shellScheme: 'app:',
};

describe('link clicks', () => {
  it.each([
    // Links into the application: only whitelisted query keys and values survive.
    ['https://app.moxlin.test/p/1a2b3c4d-team/chat?message=m_1&evil=1', desktop, `/p/1a2b3c4d-team/chat?message=m_1`],
    ['https://moxlin.test/p/1a2b3c4d/tasks/list?task=t1&view=board&tab=x&scope=s', desktop, '/p/1a2b3c4d/tasks/list?task=t1&view=board&tab=x&scope=s'],
    ['app://localhost/p/1a2b3c4d/board/b-1', desktop, '/p/1a2b3c4d/board/b-1'],
    ['app://localhost/p/1a2b3c4d/meetings', { ...desktop, pageOrigin: 'null' }, '/p/1a2b3c4d/meetings'],
    ['http://app.localhost/p/1a2b3c4d/files', { ...desktop, pageOrigin: 'http://app.localhost' }, '/p/1a2b3c4d/files'],
    [`https://app.moxlin.test/p/1a2b3c4d/chat?message=${'x'.repeat(101)}&task=ok`, desktop, '/p/1a2b3c4d/chat?task=ok'],
    [`https://app.moxlin.test/p/1a2b3c4d/chat?message=a%20b`, desktop, '/p/1a2b3c4d/chat'],
    [`https://app.moxlin.test/p/1a2b3c4d/chat?task=first&task=second`, desktop, '/p/1a2b3c4d/chat?task=first'],
    // Shared-link paths and their own keys.
    [`https://app.moxlin.test/share/files/${UUID}?account=u-1&manage=1&x=2`, desktop, `/share/files/${UUID}?account=u-1&manage=1`],
    [`https://app.moxlin.test/share/folders/${UUID}?manage=yes`, desktop, `/share/folders/${UUID}`],
    [`https://app.moxlin.test/share/${TOKEN}?folder=${UUID}&file=${UUID2}`, desktop, `/share/${TOKEN}?file=${UUID2}`],
    [`https://app.moxlin.test/share/${TOKEN}?folder=${UUID}&file=nope`, desktop, `/share/${TOKEN}?folder=${UUID}`],
    [`https://app.moxlin.test/share/${TOKEN}?account=${'a'.repeat(81)}`, desktop, `/share/${TOKEN}`],
  ])('%s stays inside the application as %s', (href, context, expected) => {
    const decision = decideLink(href, context);
    expect(decision.kind).toBe('internal');
    expect(decision.kind === 'internal' && targetText(decision.target)).toBe(expected);
  });

  it.each([
    // Another site, or our own site in a shape the application does not route.
    ['https://example.com/p/1a2b3c4d/chat', 'https://example.com/p/1a2b3c4d/chat'],
    ['http://app.moxlin.test/p/1a2b3c4d/chat', 'http://app.moxlin.test/p/1a2b3c4d/chat'],
    ['https://app.moxlin.test:8443/p/1a2b3c4d/chat', 'https://app.moxlin.test:8443/p/1a2b3c4d/chat'],
    ['https://app.moxlin.test/p/1a2b3c4d/settings', 'https://app.moxlin.test/p/1a2b3c4d/settings'],
    ['https://app.moxlin.test/p/1a2b3c4d/chat#top', 'https://app.moxlin.test/p/1a2b3c4d/chat#top'],
    ['https://eve:pw@app.moxlin.test/p/1a2b3c4d/chat', 'https://eve:pw@app.moxlin.test/p/1a2b3c4d/chat'],
    ['https://app.moxlin.test/share/short', 'https://app.moxlin.test/share/short'],
    ['mailto:team@moxlin.test', 'mailto:team@moxlin.test'],
  ])('%s goes to the system browser', (href, url) => {
    expect(decideLink(href, desktop)).toEqual({ kind: 'external', url });
  });

  it.each([
    ['app://localhost/account'],
    ['app://localhost/p/1a2b3c4d/chat#frag'],
    ['javascript:alert(1)'],
    ['file:///etc/passwd'],
    ['moxlin://open/files'],
    ['not a url'],
  ])('%s is left to the webview', (href) => {
    expect(decideLink(href, desktop)).toEqual({ kind: 'default' });
  });

  it('treats an http link to the page origin as an ordinary same-origin link', () => {
    const page = { ...desktop, pageOrigin: 'http://127.0.0.1:5180' };
    expect(decideLink('http://127.0.0.1:5180/account', page)).toEqual({ kind: 'default' });
    expect(decideLink('http://127.0.0.1:5180/p/1a2b3c4d/chat?x=1', page)).toMatchObject({
      kind: 'internal',
      target: { path: '/p/1a2b3c4d/chat', search: '' },
    });
  });
});

describe('deep links', () => {
  it.each([
    [`moxlin://open/p/1a2b3c4d/chat?message=${UUID}&evil=1`, `/p/1a2b3c4d/chat?message=${UUID}`],
    [`moxlin://open/p/1a2b3c4d-team?account=u_1&task=${UUID}&scope=main`, `/p/1a2b3c4d-team?account=u_1&task=${UUID}&scope=main`],
    [`moxlin://open/p/1a2b3c4d/tasks?scope=${UUID2}&task=not-a-uuid`, `/p/1a2b3c4d/tasks?scope=${UUID2}`],
    ['moxlin://open/p/1a2b3c4d/chat?scope=everything', '/p/1a2b3c4d/chat'],
    ['MOXLIN://OPEN/files?tab=transfers&account=u1', '/files?tab=transfers&account=u1'],
    ['moxlin://open/files?tab=other', '/files'],
    ['moxlin://open/projects?tab=transfers', '/projects'],
    ['moxlin://open', '/'],
    ['moxlin://open/?account=u1', '/?account=u1'],
    ['moxlin://open/invite/abc_DEF-1/', '/invite/abc_DEF-1/'],
    ['moxlin://open/meet/room-7', '/meet/room-7'],
    [`moxlin://open/feedback/${UUID}?account=u1&task=${UUID}`, `/feedback/${UUID}?account=u1`],
    [`moxlin://open/share/${TOKEN}?file=${UUID}&account=u1`, `/share/${TOKEN}?file=${UUID}&account=u1`],
    [`moxlin://open/share/files/${UUID}?manage=1`, `/share/files/${UUID}?manage=1`],
  ])('%s opens %s', (address, expected) => {
    const target = deepLinkTarget(address);
    expect(target && targetText(target)).toBe(expected);
  });

  it.each([
    ['moxlin://other/p/1a2b3c4d'],
    ['moxlin://open/admin'],
    ['moxlin://user@open/files'],
    ['moxlin://open:8080/files'],
    ['moxlin://open/files#frag'],
    ['moxlin:open/files'],
    ['https://open/files'],
    ['moxlin://open/p/zzzzzzzz/chat'],
    ['moxlin://open/p/1a2b3c4d/../admin'],
    ['moxlin://open/p/1a2b3c4d/%2e%2e/admin'],
    ['moxlin://open/p/1a2b3c4d//chat'],
    ['moxlin://open/feedback/123'],
    ['moxlin://open/invite/a/b'],
    ['moxlin://open/share/abc'],
    [''],
  ])('%s is ignored', (address) => {
    expect(deepLinkTarget(address)).toBeNull();
  });
});

describe('notification clicks', () => {
  it.each([
    [`/p/1a2b3c4d/chat?message=${UUID}`, `/p/1a2b3c4d/chat?message=${UUID}`],
    ['/projects?account=u1', '/projects?account=u1'],
    ['/admin', '/'],
    ['//evil.example/x', '/'],
    [42, '/'],
    [undefined, '/'],
  ])('a stored path %s leads to %s', (path, expected) => {
    expect(targetText(notificationTarget(path))).toBe(expected);
  });
});
