// @vitest-environment jsdom
// The desktop hand-off's waiting screen and outcome, with a scripted host: the host here is a
// fake because unit tests have no desktop shell; the slot client is the fake identity client.
import { describe, expect, it } from 'vitest';
import { SignInCancelledError, type BrowserSignInResult } from '../bridge/commands';
import { FakeSlotClient, type FakeAccount } from '../session/testing/fakeSlotClient';
import { BROWSER_DID_NOT_OPEN, COPY_FAILED, DesktopHandOff, LINK_COPIED, REOPEN_FAILED, type DesktopBridge } from './desktopSignIn';
import { failureView } from './messages';

const ADA: FakeAccount = { uid: 'uid-ada', email: 'ada@moxlin.test', password: 'x', displayName: 'Ada Lovelace' };
const BOB: FakeAccount = { uid: 'uid-bob', email: 'bob@moxlin.test', password: 'x', displayName: 'Bob' };
const LINK = 'https://moxlin.test/__/auth/action?mode=signIn&oobCode=abc';

function scriptedHost() {
  let answer!: { resolve(r: BrowserSignInResult): void; reject(e: unknown): void };
  const urlHandlers = new Set<(url: string) => void>();
  const errorHandlers = new Set<() => void>();
  const opened: string[] = [];
  const copied: string[] = [];
  let openFails = false;
  let copyFails = false;
  const bridge: DesktopBridge = {
    browserSignIn: () => new Promise((resolve, reject) => (answer = { resolve, reject })),
    // The host's "Sign-in cancelled" arrives as the command's rejection.
    cancelBrowserSignIn: async () => answer.reject(new SignInCancelledError()),
    onSignInUrl: (h) => (urlHandlers.add(h), () => void urlHandlers.delete(h)),
    onBrowserError: (h) => (errorHandlers.add(h), () => void errorHandlers.delete(h)),
    openExternal: async (url) => {
      if (openFails) throw 'The system could not open that address.';
      opened.push(url);
    },
    copyText: async (text) => {
      if (copyFails) throw new Error('denied');
      copied.push(text);
    },
  };
  return {
    bridge,
    opened,
    copied,
    answer: () => answer,
    sendUrl: (url: string) => urlHandlers.forEach((h) => h(url)),
    sendBrowserError: () => errorHandlers.forEach((h) => h()),
    listeners: () => urlHandlers.size + errorHandlers.size,
    failOpen: () => (openFails = true),
    failCopy: () => (copyFails = true),
  };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('desktop sign-in hand-off', () => {
  it('shows the address once the host sends it, offers reopen and copy, and signs in with the approved link', async () => {
    const host = scriptedHost();
    const client = new FakeSlotClient(0, [ADA]);
    client.validLinks.set(LINK, ADA.email);
    const handOff = new DesktopHandOff('google', host.bridge, client);
    const seen: (string | null)[] = [];
    handOff.watch((w) => seen.push(w.status));
    const outcome = handOff.run();
    await tick();
    expect(handOff.state).toEqual({ provider: 'google', url: null, status: null });

    host.sendBrowserError();
    expect(handOff.state.status).toBe(BROWSER_DID_NOT_OPEN);
    host.sendUrl('https://moxlin.test/signin/desktop?callback=x&state=y');
    // The address clears the status line.
    expect(handOff.state).toEqual({ provider: 'google', url: 'https://moxlin.test/signin/desktop?callback=x&state=y', status: null });

    await handOff.reopen();
    await handOff.copy();
    expect(host.opened).toEqual([handOff.state.url]);
    expect(host.copied).toEqual([handOff.state.url]);
    expect(handOff.state.status).toBe(LINK_COPIED);
    host.failOpen();
    await handOff.reopen();
    expect(handOff.state.status).toBe(REOPEN_FAILED);
    host.failCopy();
    await handOff.copy();
    expect(handOff.state.status).toBe(COPY_FAILED);

    host.answer().resolve({ uid: ADA.uid, email: ADA.email, link: LINK });
    expect(await outcome).toEqual({ kind: 'signedIn', user: { uid: ADA.uid, email: ADA.email, displayName: ADA.displayName }, method: 'google' });
    expect(client.currentUser()?.uid).toBe(ADA.uid);
    expect(seen).toContain(BROWSER_DID_NOT_OPEN);
    expect(host.listeners()).toBe(0);
  });

  it('ends a cancelled sign-in silently', async () => {
    const host = scriptedHost();
    const handOff = new DesktopHandOff('apple', host.bridge, new FakeSlotClient(0, [ADA]));
    const outcome = handOff.run();
    await tick();
    handOff.cancel();
    const ended = await outcome;
    expect(ended).toMatchObject({ kind: 'failed', code: 'auth/popup-closed-by-user' });
    expect(failureView((ended as { code: string }).code, { method: 'apple', adding: false, site: 'x' }).message).toBeNull();
    expect(host.listeners()).toBe(0);
  });

  it('refuses a link that signs in anyone but the approved uid, and lifts the guard afterwards', async () => {
    const host = scriptedHost();
    const client = new FakeSlotClient(0, [ADA, BOB]);
    client.validLinks.set(LINK, BOB.email);
    const outcome = new DesktopHandOff('github', host.bridge, client).run();
    await tick();
    host.answer().resolve({ uid: ADA.uid, email: BOB.email, link: LINK });
    const ended = await outcome;
    expect(ended).toMatchObject({ kind: 'failed', code: 'auth/login-blocked' });
    expect(failureView('auth/login-blocked', { method: 'github', adding: false, site: 'x' }).message).toBe('The desktop sign-in did not match the approved account.');
    expect(client.currentUser()).toBeNull();
    // With the guard gone, the same client signs Bob in normally.
    await client.signInWithPassword(BOB.email, 'x');
    expect(client.currentUser()?.uid).toBe(BOB.uid);
  });

  it("shows the host's own sentence when the sign-in fails another way", async () => {
    const host = scriptedHost();
    const outcome = new DesktopHandOff('microsoft', host.bridge, new FakeSlotClient(0)).run();
    await tick();
    host.answer().reject('Sign-in timed out. Try again.');
    expect(await outcome).toMatchObject({ kind: 'failed', message: 'Sign-in timed out. Try again.' });
  });
});
