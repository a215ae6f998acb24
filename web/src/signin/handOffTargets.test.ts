// @vitest-environment jsdom
// The checks of the hand-off pages' parameters and of `next`: nothing is posted anywhere, and no
// sign-in continues anywhere, unless the address is one of ours.
import { afterEach, describe, expect, it } from 'vitest';
import { safeNextPath } from '../session/signInTarget';
import { claimAutomaticStart, continuesByItself, NATIVE_RETURN_WINDOW_MS } from './handOffRecords';
import { desktopRequestOf, handOffKindOf, mobileRequestOf, nativeSignInAddress } from './handOffTargets';
import { returnFormFields } from './returnForm';

const STATE = 'a'.repeat(32) + '0123456789abcdef'.repeat(2);
const query = (callback: string, state = STATE) => `?callback=${encodeURIComponent(callback)}&state=${state}`;

afterEach(() => sessionStorage.clear());

describe('/signin/desktop request', () => {
  it.each([
    [query('http://127.0.0.1:5000/callback'), true],
    [query('http://127.0.0.1:65535/callback'), true],
    [query('http://localhost:5000/callback'), false],
    [query('http://127.0.0.1:5000/callback?x=1'), false],
    [query('http://127.0.0.1:5000/callback#x'), false],
    [query('http://user:pw@127.0.0.1:5000/callback'), false],
    [query('http://127.0.0.1/callback'), false],
    [query('http://127.0.0.1:65536/callback'), false],
    [query('http://127.0.0.1:0/callback'), false],
    [query('https://127.0.0.1:5000/callback'), false],
    [query('http://127.0.0.1:5000/callback/'), false],
    [query('http://127.0.0.2:5000/callback'), false],
    [query('http://127.0.0.1:5000/callback', STATE.toUpperCase()), false],
    [query('http://127.0.0.1:5000/callback', STATE.slice(1)), false],
    [query('http://127.0.0.1:5000/callback', `${STATE}0`), false],
    [`?state=${STATE}`, false],
  ])('%s accepted: %s', (search, accepted) => {
    expect(desktopRequestOf(search) !== null).toBe(accepted);
  });

  it('keeps the page without its provider as the target, and ignores an unknown provider', () => {
    const request = desktopRequestOf(`${query('http://127.0.0.1:5000/callback')}&provider=github`)!;
    expect(request.provider).toBe('github');
    expect(request.target).toBe(`/signin/desktop?callback=http%3A%2F%2F127.0.0.1%3A5000%2Fcallback&state=${STATE}`);
    expect(nativeSignInAddress('github', request.target)).toBe(`/signin?add=1&native=1&provider=github&next=${encodeURIComponent(request.target)}`);
    expect(desktopRequestOf(`${query('http://127.0.0.1:5000/callback')}&provider=GitHub`)!.provider).toBeNull();
  });

  it('posts every plain field of the answer with the page state, which no answer can replace', () => {
    expect(returnFormFields({ uid: 'u1', email: 'a@x.test', link: 'https://x.test/?mode=signIn&oobCode=1', state: 'evil', extra: { a: 1 } }, STATE)).toEqual([
      ['uid', 'u1'],
      ['email', 'a@x.test'],
      ['link', 'https://x.test/?mode=signIn&oobCode=1'],
      ['state', STATE],
    ]);
  });
});

describe('/signin/mobile request', () => {
  it.each([
    ['A'.repeat(43), true],
    ['a-_9'.repeat(10) + 'abc', true],
    ['A'.repeat(42), false],
    ['A'.repeat(44), false],
    ['A'.repeat(42) + '=', false],
  ])('challenge %s accepted: %s', (challenge, accepted) => {
    expect(mobileRequestOf(`?challenge=${encodeURIComponent(challenge)}`) !== null).toBe(accepted);
  });
});

describe('next', () => {
  it.each([
    ['/p/1a2b3c4d/chat', '/p/1a2b3c4d/chat', null],
    ['//evil.test/signin/desktop?x', '/', null],
    ['/\\evil.test', '/', null],
    ['/a\tb', '/', null],
    ['/a\rb', '/', null],
    ['javascript:alert(1)', '/', null],
    ['/signin/desktop?callback=x', '/signin/desktop?callback=x', 'desktop'],
    ['/signin/mobile?challenge=x', '/signin/mobile?challenge=x', 'mobile'],
    ['/signin/desktop', '/signin/desktop', null],
    ['/signin/desktopx?a', '/signin/desktopx?a', null],
  ])('%j goes to %j, a hand-off page: %s', (next, safe, handOff) => {
    expect(safeNextPath(next)).toBe(safe);
    expect(handOffKindOf(safeNextPath(next))).toBe(handOff);
  });
});

describe('hand-off records', () => {
  const record = { target: '/signin/desktop?a=1', uid: 'u1', at: 1_000_000 };

  it.each([
    ['the same user and page just now', record.target, 'u1', record.at + 1, true],
    ['just inside the window', record.target, 'u1', record.at + NATIVE_RETURN_WINDOW_MS - 1, true],
    ['after the window', record.target, 'u1', record.at + NATIVE_RETURN_WINDOW_MS, false],
    ['another user', record.target, 'u2', record.at + 1, false],
    ['another page', '/signin/desktop?a=2', 'u1', record.at + 1, false],
    ['nobody signed in', record.target, null, record.at + 1, false],
  ])('%s continues by itself: %s', (_case, target, uid, now, expected) => {
    expect(continuesByItself(record, target, uid, now)).toBe(expected);
  });

  it('starts a hand-off provider automatically only once per tab', () => {
    expect(claimAutomaticStart('/signin/desktop?a=1', 'google')).toBe(true);
    expect(claimAutomaticStart('/signin/desktop?a=1', 'google')).toBe(false);
    expect(claimAutomaticStart('/signin/desktop?a=1', 'github')).toBe(true);
  });
});
