// @vitest-environment jsdom
// The sign-in page's flow without a screen: what each attempt shows while it runs and after it
// ends, what is reported, and what reaches the after-sign-in step. The identity client is the
// fake (unit tests have no identity provider); the service's link and code calls and the
// after-sign-in step (tested on their own) are recorded stand-ins.
import { afterEach, describe, expect, it } from 'vitest';
import { SignInCancelledError } from '../bridge/commands';
import { createAccountActions } from '../session/accounts';
import { SignInFailure, SlotClients, type SlotUser } from '../session/slotClient';
import { readAddingSlot } from '../session/tabRecords';
import { FakeSlotClient, type FakeAccount } from '../session/testing/fakeSlotClient';
import type { AfterSignIn, AfterSignInDeps } from './afterSignIn';
import { DesktopHandOff, type DesktopBridge } from './desktopSignIn';
import { writeRedirectUnderWay } from './emailLinkRecords';
import { GENERIC_FAILURE, MOBILE_RETURN_FAILED, failureView } from './messages';
import { PendingCredentials } from './pendingCredential';
import { readRedirectSignIn } from './providerSignIn';
import { SignInFlow, type SignInFlowParts, type SignInFlowState, type SignInSetup } from './signInFlow';

const ADA: FakeAccount = { uid: 'uid-ada', email: 'ada@moxlin.test', password: 'x', displayName: 'Ada Lovelace' };
const LINK = 'https://moxlin.test/__/auth/action?mode=signIn&oobCode=abc';
const DESKTOP_DEVICE = { userAgent: 'Mozilla/5.0 (X11; Linux x86_64)', maxTouchPoints: 0, installed: false };

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

interface Harness {
  flow: SignInFlow;
  client: FakeSlotClient;
  reports: string[];
  finished: { user: SlotUser; deps: AfterSignInDeps }[];
  /** Every state the screen was told of, in order. */
  seen: SignInFlowState[];
  answerAfterSignIn(answer: AfterSignIn | Error): void;
}

function harness(setupChange: Partial<SignInSetup> = {}, parts: Partial<SignInFlowParts> = {}, beforeOpen?: (client: FakeSlotClient) => void): Harness {
  const client = new FakeSlotClient(0, [ADA]);
  const clients = new SlotClients((slot) => (slot === 0 ? client : new FakeSlotClient(slot)));
  const accounts = createAccountActions({ tabSlot: 0, clients, loadPage: () => undefined, requestWithToken: async () => null });
  const reports: string[] = [];
  const finished: Harness['finished'] = [];
  let afterAnswer: AfterSignIn | Error = { kind: 'done' };
  const setup: SignInSetup = {
    client,
    slot: 0,
    adding: false,
    native: false,
    next: '/p/1a2b3c4d/home',
    desktop: false,
    device: DESKTOP_DEVICE,
    accounts,
    navigate: () => undefined,
    notify: () => undefined,
    autoProvider: null,
    ...setupChange,
  };
  const flow = new SignInFlow(setup, {
    pending: new PendingCredentials(),
    reporter: () => (code) => void reports.push(code),
    afterSignIn: async (user, deps) => {
      finished.push({ user, deps });
      if (afterAnswer instanceof Error) throw afterAnswer;
      return afterAnswer;
    },
    sendLink: async () => ({ ok: true, value: 'relay-1' }),
    linkForCode: async (_relay, code) => (code === '123456' ? { ok: true, value: LINK } : { ok: false, message: 'That code is not right.' }),
    leave: () => undefined,
    ...parts,
  });
  const seen: SignInFlowState[] = [];
  flow.subscribe(() => seen.push(flow.getState()));
  beforeOpen?.(client);
  flow.open();
  return { flow, client, reports, finished, seen, answerAfterSignIn: (answer) => (afterAnswer = answer) };
}

/** The readRedirect step of open() has run (nothing was under way). */
const opened = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('a provider sign-in in the browser', () => {
  it.each([
    ['the user closes the popup', 'auth/popup-closed-by-user', 'google', null, false],
    ['the network fails', 'auth/network-request-failed', 'google', "We couldn't reach the sign-in service. Check your connection and try again.", false],
    ['Microsoft refuses for a reason of its own', 'auth/internal-error', 'microsoft', GENERIC_FAILURE, true],
  ] as const)('when %s, shows the choice again with the failure table sentence', async (_, code, provider, message, hint) => {
    const { flow, client, reports, seen } = harness();
    await opened();
    client.providerAnswer = new SignInFailure(code);
    await flow.startProvider(provider);
    expect(seen[0]).toMatchObject({ busy: provider, failure: null });
    expect(flow.getState()).toEqual({ view: { kind: 'choose' }, busy: null, failure: message === null ? null : { message, microsoftHint: hint }, codeError: null });
    // Failures the user chose are never reported.
    expect(reports).toEqual(message === null ? [] : [code]);
  });

  it('names the methods of an account that signs in another way', async () => {
    const { flow, client } = harness();
    await opened();
    client.providerAnswer = new SignInFailure('auth/account-exists-with-different-credential', { email: ADA.email, verifiedProviders: [] });
    client.signInMethods[ADA.email] = ['emailLink', 'github.com'];
    await flow.startProvider('google');
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'accountExists', email: ADA.email, provider: 'google', methods: ['email', 'github'] } });
  });

  it('hands the signed-in user on, and shows an added account that was signed in here already with its slot kept reserved', async () => {
    const { flow, client, finished, answerAfterSignIn } = harness({ adding: true, slot: 2 });
    await opened();
    client.providerAnswer = ADA;
    answerAfterSignIn({ kind: 'duplicate', slot: 1, name: 'Ada Lovelace', email: ADA.email });
    await flow.startProvider('github');
    expect(finished.map(({ user, deps }) => [user.uid, deps.slot, deps.adding, deps.duplicates])).toEqual([['uid-ada', 2, true, 'reporting']]);
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'duplicate', slot: 1, name: 'Ada Lovelace', email: ADA.email, method: 'github' } });
    expect(readAddingSlot()).toBe(2);
  });

  it('says so when the step after the sign-in fails', async () => {
    const { flow, client, answerAfterSignIn } = harness();
    await opened();
    client.providerAnswer = ADA;
    answerAfterSignIn(new Error('the app did not answer'));
    await flow.startProvider('google');
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'choose' }, failure: { message: MOBILE_RETURN_FAILED } });
  });
});

describe('a desktop sign-in', () => {
  const bridge = (browserSignIn: DesktopBridge['browserSignIn']): DesktopBridge => ({
    browserSignIn,
    cancelBrowserSignIn: async () => undefined,
    onSignInUrl: () => () => undefined,
    onBrowserError: () => () => undefined,
    openExternal: async () => undefined,
    copyText: async () => undefined,
  });

  it("waits in the hand-off view, then shows the host's own sentence for a failure, or nothing for the user's cancel", async () => {
    for (const [refusal, failure] of [
      ['The browser could not be started.', { message: 'The browser could not be started.', microsoftHint: false }],
      [new SignInCancelledError(), null],
    ] as const) {
      const { flow, seen } = harness(
        { desktop: true },
        { handOff: (provider, client) => new DesktopHandOff(provider, bridge(() => Promise.reject(refusal)), client) },
      );
      await flow.startProvider('apple');
      expect(seen[1]?.view).toMatchObject({ kind: 'waiting', provider: 'apple' });
      expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'choose' }, failure });
    }
  });
});

describe('an email link', () => {
  it('asks for the code once sent, and shows the choice with the reason when it could not be sent', async () => {
    const { flow } = harness();
    await flow.sendLink(ADA.email);
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'checkEmail', email: ADA.email, relay: 'relay-1' } });

    const refused = harness({}, { sendLink: async () => ({ ok: false, message: "We couldn't send that link. Try again in a moment." }) });
    await refused.flow.sendLink(ADA.email);
    expect(refused.flow.getState()).toMatchObject({ busy: null, view: { kind: 'choose' }, failure: { message: "We couldn't send that link. Try again in a moment." } });
  });

  it('keeps the code view with a sentence for a wrong code or a refused link, and signs in with a right one', async () => {
    const { flow, client, reports, finished } = harness();
    await flow.sendLink(ADA.email);

    await flow.enterCode(ADA.email, 'relay-1', '999999');
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'checkEmail' }, codeError: 'That code is not right.' });

    await flow.enterCode(ADA.email, 'relay-1', '123456');
    const refusedLink = failureView('auth/invalid-action-code', { method: 'email', adding: false, site: '' }).message;
    expect(flow.getState()).toMatchObject({ busy: null, view: { kind: 'checkEmail' }, codeError: refusedLink });
    expect(reports).toEqual(['moxlin/relay-code', 'auth/invalid-action-code']);

    client.validLinks.set(LINK, ADA.email);
    await flow.enterCode(ADA.email, 'relay-1', '123456');
    expect(finished.map(({ user }) => user.uid)).toEqual(['uid-ada']);
    expect(flow.getState().codeError).toBeNull();

    flow.backToChoice();
    expect(flow.getState().view).toEqual({ kind: 'choose' });
  });
});

describe('opening the page', () => {
  it('finishes the redirect this tab started, once', async () => {
    writeRedirectUnderWay('google');
    let reads = 0;
    const readRedirect: SignInFlowParts['readRedirect'] = (deps) => (reads++, readRedirectSignIn(deps));
    const { flow, finished } = harness({}, { readRedirect }, (client) => (client.redirectAnswer = ADA));
    await opened();
    // A screen shown again (React's development double mount) reads nothing twice.
    flow.close();
    flow.open();
    await opened();
    expect(reads).toBe(1);
    expect(finished.map(({ user, deps }) => [user.uid, deps.next])).toEqual([['uid-ada', '/p/1a2b3c4d/home']]);
  });

  it("starts a hand-off's provider by itself once per tab", async () => {
    const next = '/signin/desktop?state=x';
    const first = harness({ native: true, autoProvider: 'github', next });
    await opened();
    expect(first.client.providerRequests.map(({ how }) => how)).toEqual(['redirect']);
    expect(first.flow.getState().view).toMatchObject({ kind: 'waiting', provider: 'github', handOff: null });

    const again = harness({ native: true, autoProvider: 'github', next });
    await opened();
    expect(again.client.providerRequests).toEqual([]);
    expect(again.flow.getState().view).toEqual({ kind: 'choose' });
  });
});

it('after the page closed, ignores a failure but still finishes a sign-in', async () => {
  const { flow, client, finished, seen } = harness();
  await opened();
  client.providerAnswer = new SignInFailure('auth/network-request-failed');
  const failing = flow.startProvider('google');
  flow.close();
  await failing;
  expect(flow.getState().failure).toBeNull();

  client.providerAnswer = ADA;
  const before = seen.length;
  await flow.startProvider('google');
  expect(finished).toHaveLength(1);
  // Only the busy mark of the start itself; nothing after the answer.
  expect(seen.length - before).toBe(1);
});
