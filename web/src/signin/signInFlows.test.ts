// @vitest-environment jsdom
// Provider sign-in in a browser and what follows it: the account-exists road through the
// service's same-email link, pending credentials and their 15 minutes, redirects that come back
// empty or too late, and the return record of hand-off pages. The identity client is the fake
// (unit tests have no identity provider).
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAccountActions } from '../session/accounts';
import { SlotClients, SignInFailure } from '../session/slotClient';
import { FakeSlotClient, type FakeAccount } from '../session/testing/fakeSlotClient';
import { afterSignIn } from './afterSignIn';
import { readNativeReturn } from './handOffRecords';
import { PENDING_CREDENTIAL_TTL_MS, PendingCredentials } from './pendingCredential';
import { browserProviderSignIn, readRedirectSignIn, REDIRECT_RESULT_LIMIT_MS } from './providerSignIn';
import { writeRedirectUnderWay } from './emailLinkRecords';

const ADA: FakeAccount = { uid: 'uid-ada', email: 'ada@moxlin.test', password: 'x', displayName: 'Ada Lovelace' };
const BOB: FakeAccount = { uid: 'uid-bob', email: 'bob@moxlin.test', password: 'y', displayName: 'Bob Stone' };
const GOOGLE_CREDENTIAL = { providerId: 'google.com', signInMethod: 'google.com', accessToken: 'g-access' };
const JOIN_LINK = 'https://moxlin.test/__/auth/action?mode=signIn&oobCode=join';

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
  sessionStorage.clear();
});

const refused = (details: ConstructorParameters<typeof SignInFailure>[1]) => new SignInFailure('auth/account-exists-with-different-credential', details);

function setUp() {
  const client = new FakeSlotClient(0, [ADA, BOB]);
  const clients = new SlotClients((slot) => (slot === 0 ? client : new FakeSlotClient(slot)));
  const loaded: string[] = [];
  const accounts = createAccountActions({ tabSlot: 0, clients, loadPage: (p) => loaded.push(p), requestWithToken: async () => null });
  const pending = new PendingCredentials();
  const reports: string[] = [];
  const navigated: string[] = [];
  const after = (next: string) => ({
    client,
    slot: 0,
    adding: false,
    native: false,
    duplicates: 'reporting' as const,
    next,
    accounts,
    pending,
    navigate: (p: string) => navigated.push(p),
    leave: () => undefined,
    notify: () => undefined,
  });
  return { client, pending, reports, navigated, after, report: (code: string) => void reports.push(code) };
}

describe('an email that already signs in another way', () => {
  it('joins through the service link, then links the refused Google credential', async () => {
    const { client, pending, reports, report, after, navigated } = setUp();
    client.validLinks.set(JOIN_LINK, ADA.email);
    client.providerAnswer = refused({ email: ADA.email, credential: GOOGLE_CREDENTIAL, accessToken: 'g-access', idToken: 'g-id' });
    const asked: unknown[] = [];
    const sameEmail = async (request: unknown) => {
      asked.push(request);
      return { email: ADA.email, link: JOIN_LINK };
    };

    const outcome = await browserProviderSignIn('google', { client, pending, report, sameEmail, redirect: false, hints: {} });
    expect(asked).toEqual([{ provider: 'google.com', email: ADA.email, access_token: 'g-access', id_token: '' }]);
    expect(outcome).toMatchObject({ kind: 'signedIn', user: { uid: ADA.uid }, method: 'google' });
    expect(reports).toEqual(['moxlin/same-email-joined']);

    await afterSignIn(client.currentUser()!, after('/p/1a2b3c4d/home'));
    expect(client.linked).toEqual([GOOGLE_CREDENTIAL]);
    expect(pending.read()).toBeNull();
    expect(navigated).toEqual(['/p/1a2b3c4d/home']);
  });

  it('without proof of the email, names the methods the account has and keeps the credential waiting', async () => {
    const { client, pending, reports, report } = setUp();
    client.providerAnswer = refused({ email: ADA.email, credential: GOOGLE_CREDENTIAL, verifiedProviders: [] });
    client.signInMethods[ADA.email] = ['emailLink', 'github.com', 'password'];
    const outcome = await browserProviderSignIn('google', { client, pending, report, redirect: false, hints: {} });
    expect(outcome).toEqual({ kind: 'accountExists', email: ADA.email, provider: 'google', methods: ['email', 'github'] });
    expect(reports).toEqual(['auth/account-exists ways=email,github']);
    expect(pending.read()).toEqual({ credential: GOOGLE_CREDENTIAL, email: ADA.email, provider: 'google' });
  });

  it('offers email and Google when no method is known', async () => {
    const { client, pending, reports, report } = setUp();
    client.providerAnswer = refused({ email: ADA.email });
    expect(await browserProviderSignIn('github', { client, pending, report, redirect: false, hints: {} })).toMatchObject({ methods: ['email', 'google'] });
    expect(reports).toEqual(['auth/account-exists ways=unknown']);
  });
});

describe('pending credential', () => {
  it('reaches another tab for 15 minutes and no longer', () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    new PendingCredentials().store(GOOGLE_CREDENTIAL, ADA.email, 'google');
    // Another tab: nothing in its memory or session storage.
    sessionStorage.clear();
    vi.advanceTimersByTime(PENDING_CREDENTIAL_TTL_MS - 1);
    expect(new PendingCredentials().read()).toEqual({ credential: GOOGLE_CREDENTIAL, email: ADA.email, provider: 'google' });
    vi.advanceTimersByTime(1);
    expect(new PendingCredentials().read()).toBeNull();
    expect(localStorage.getItem('moxlin.pendingCredential')).toBeNull();
  });

  it('expires in the tab that stored it too, so an abandoned attempt is never linked to a later sign-in', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    const { client, pending, after } = setUp();
    pending.store(GOOGLE_CREDENTIAL, ADA.email, 'google');
    vi.advanceTimersByTime(PENDING_CREDENTIAL_TTL_MS);
    await client.signInWithPassword(ADA.email, 'x');
    await afterSignIn(client.currentUser()!, after('/'));
    expect(client.linked).toEqual([]);
  });

  it('a link failure leaves the sign-in standing', async () => {
    const { client, pending, after, navigated } = setUp();
    pending.store(GOOGLE_CREDENTIAL, ADA.email, 'google');
    await client.signInWithPassword(ADA.email, 'x');
    client.linkCredential = async () => {
      throw new SignInFailure('auth/credential-already-in-use');
    };
    expect(await afterSignIn(client.currentUser()!, after('/tasks'))).toEqual({ kind: 'done' });
    expect([navigated, pending.read()]).toEqual([['/tasks'], null]);
  });
});

describe('whom a pending credential is linked to', () => {
  const DROPPED = 'Your Google sign-in was not added to this account: it is for ada@moxlin.test. Sign in to ada@moxlin.test and use Google again to add it.';

  it.each<[string, FakeAccount, boolean, string, readonly string[]]>([
    ['the account of its email, verified', ADA, true, 'ada@moxlin.test', []],
    ['the account of its email written in other letter case', ADA, true, 'ADA@Moxlin.test', []],
    ['another account', BOB, true, 'ada@moxlin.test', [DROPPED]],
    ['the account of its email while that email is not verified', ADA, false, 'ada@moxlin.test', [DROPPED]],
  ])('signing in to %s', async (_who, account, verified, storedEmail, notices) => {
    const { client, pending, after, navigated } = setUp();
    const said: string[] = [];
    client.emailVerified = verified;
    pending.store(GOOGLE_CREDENTIAL, storedEmail, 'google');
    await client.signInWithPassword(account.email, account.password);
    expect(await afterSignIn(client.currentUser()!, { ...after('/tasks'), notify: (text) => said.push(text) })).toEqual({ kind: 'done' });
    expect(client.linked).toEqual(notices.length ? [] : [GOOGLE_CREDENTIAL]);
    expect(said).toEqual(notices.map((n) => n.replaceAll('ada@moxlin.test', storedEmail)));
    expect([navigated, pending.read()]).toEqual([['/tasks'], null]);
  });

  it('is never kept without the email it belongs to', async () => {
    const { client, pending, report } = setUp();
    client.providerAnswer = refused({ credential: GOOGLE_CREDENTIAL });
    await browserProviderSignIn('google', { client, pending, report, redirect: false, hints: {} });
    expect(pending.read()).toBeNull();
    // One stored before emails were kept with it cannot be checked: it goes.
    localStorage.setItem('moxlin.pendingCredential', JSON.stringify({ at: Date.now(), c: GOOGLE_CREDENTIAL }));
    expect(new PendingCredentials().read()).toBeNull();
    expect(localStorage.getItem('moxlin.pendingCredential')).toBeNull();
  });
});

describe('after a sign-in', () => {
  it('records the return to a hand-off page with the user and the time', async () => {
    const { client, after } = setUp();
    await client.signInWithPassword(ADA.email, 'x');
    const before = Date.now();
    await afterSignIn(client.currentUser()!, after('/signin/desktop?callback=c&state=s'));
    expect(readNativeReturn()).toMatchObject({ target: '/signin/desktop?callback=c&state=s', uid: ADA.uid });
    expect(readNativeReturn()!.at).toBeGreaterThanOrEqual(before);
  });
});

describe('redirect sign-in', () => {
  it('marks the redirect and asks for the provider page with the account picker when adding', async () => {
    const { client, pending, report } = setUp();
    void browserProviderSignIn('microsoft', { client, pending, report, redirect: true, hints: { choosing: true, hint: 'ada@moxlin.test' } });
    await Promise.resolve();
    expect(sessionStorage.getItem('moxlin.signInRedirect')).toBe('microsoft');
    expect(client.providerRequests).toEqual([
      { how: 'redirect', request: { providerId: 'microsoft.com', scopes: ['User.Read'], parameters: { login_hint: 'ada@moxlin.test', prompt: 'select_account' } } },
    ]);
  });

  it.each([
    ['comes back with the user', ADA, { kind: 'signedIn', method: 'github' }],
    ['comes back empty', null, { kind: 'failed', code: 'moxlin/no-redirect-result' }],
    ['takes too long', 'hang', { kind: 'failed', code: 'moxlin/redirect-timeout' }],
  ] as const)('%s', async (_case, answer, expected) => {
    vi.useFakeTimers();
    const { client, pending, report } = setUp();
    client.redirectAnswer = answer;
    writeRedirectUnderWay('github');
    const result = readRedirectSignIn({ client, pending, report });
    await vi.advanceTimersByTimeAsync(REDIRECT_RESULT_LIMIT_MS);
    expect(await result).toMatchObject(expected);
    expect(sessionStorage.getItem('moxlin.signInRedirect')).toBeNull();
  });

  it('reads nothing when no redirect of this tab is under way', async () => {
    const { client, pending, report } = setUp();
    client.redirectAnswer = ADA;
    expect(await readRedirectSignIn({ client, pending, report })).toBeNull();
    expect(client.currentUser()).toBeNull();
  });
});
