// @vitest-environment jsdom
// The browser half of the desktop sign-in, on a real router against a service on loopback:
// a bad request goes nowhere, a signed-out visitor is sent to sign in, a fresh return record
// continues by itself and posts the answer to the loopback callback, anything else asks first.
import { act } from 'react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { BrowserRouter } from 'react-router';
import { json, startApiServer, type ApiServer } from '../service/testing/apiServer';
import { SessionContext } from '../session/SessionProvider';
import type { SessionState } from '../session/sessionTypes';
import { FakeSlotClient } from '../session/testing/fakeSlotClient';
import { mount, settle, type Mounted } from '../testing/mount';

const ADA = { uid: 'uid-ada', email: 'ada@moxlin.test', password: 'x', displayName: 'Ada Lovelace' };
const STATE = 'ab'.repeat(32);
const CALLBACK = 'http://127.0.0.1:5123/callback';
const PAGE = `/signin/desktop?callback=${encodeURIComponent(CALLBACK)}&state=${STATE}`;

// The service's address is known only once the server listens.
const service = vi.hoisted(() => ({ origin: 'http://127.0.0.1:1' }));
vi.mock('../config', async (original) => {
  const real = (await original<typeof import('../config')>()).config;
  return { config: { ...real, get apiOrigin() { return service.origin; } } };
});

let api: ApiServer;
let mounted: Mounted | undefined;
let HandOffPage: typeof import('./HandOffPage').HandOffPage;
let storeNativeReturn: typeof import('./handOffRecords').storeNativeReturn;
const submitted: { action: string; fields: [string, string][] }[] = [];

beforeAll(async () => {
  api = await startApiServer();
  service.origin = api.origin;
  const { startSession } = await import('../session/runtime');
  const runtime = startSession({ slot: 0, createClient: (slot) => new FakeSlotClient(slot, [ADA]), readHint: () => ({ readable: false }) });
  await runtime.tabClient.signInWithPassword(ADA.email, ADA.password);
  ({ HandOffPage } = await import('./HandOffPage'));
  ({ storeNativeReturn } = await import('./handOffRecords'));
  // jsdom cannot navigate; the form as it would be sent is what counts.
  vi.spyOn(HTMLFormElement.prototype, 'submit').mockImplementation(function (this: HTMLFormElement) {
    submitted.push({ action: this.action, fields: [...new FormData(this).entries()] as [string, string][] });
  });
});
afterAll(() => api.close());
afterEach(() => {
  mounted?.unmount();
  mounted = undefined;
  submitted.length = 0;
  api.calls.length = 0;
  sessionStorage.clear();
});

async function open(path: string, state: SessionState) {
  window.history.replaceState(null, '', path);
  const session = { state, retry: vi.fn(), signOut: vi.fn(async () => undefined), setMe: vi.fn() };
  mounted = await mount(
    <BrowserRouter>
      <SessionContext.Provider value={session}>
        <HandOffPage kind="desktop" />
      </SessionContext.Provider>
    </BrowserRouter>,
  );
}

const signedIn: SessionState = { status: 'signedIn', me: { id: 'user-1', name: 'Ada Lovelace', email: ADA.email } };
const text = () => document.body.textContent ?? '';

describe('/signin/desktop', () => {
  it.each([
    `/signin/desktop?callback=${encodeURIComponent('http://localhost:5000/callback')}&state=${STATE}`,
    `/signin/desktop?callback=${encodeURIComponent('http://127.0.0.1:5000/callback?x=1')}&state=${STATE}`,
  ])('refuses %s', async (path) => {
    await open(path, signedIn);
    expect(text()).toContain('This desktop sign-in request is invalid. Start again in the Moxlin desktop app.');
    expect(api.calls).toEqual([]);
  });

  it('sends a signed-out visitor to sign in and come back', async () => {
    await open(PAGE, { status: 'signedOut' });
    await settle(() => expect(window.location.pathname + window.location.search).toBe(`/signin?next=${encodeURIComponent(PAGE)}`));
  });

  it('continues by itself right after a sign-in for this page, posting the answer and the state to the callback', async () => {
    api.on('POST /auth/desktop', (_call, res) => json(res, 200, { uid: ADA.uid, email: ADA.email, link: 'https://x.test/?mode=signIn&oobCode=1' }));
    storeNativeReturn(PAGE, ADA.uid);
    await open(PAGE, signedIn);
    await settle(() => expect(submitted).toHaveLength(1));
    expect(submitted[0]).toEqual({
      action: CALLBACK,
      fields: [
        ['uid', ADA.uid],
        ['email', ADA.email],
        ['link', 'https://x.test/?mode=signIn&oobCode=1'],
        ['state', STATE],
      ],
    });
    expect(api.calls[0]!.headers.authorization).toBe(`Bearer token-${ADA.uid}`);
    expect(sessionStorage.getItem('moxlin.nativeReturn')).toBeNull();
  });

  it('asks first without a fresh record, and shows the service message when returning fails', async () => {
    api.on('POST /auth/desktop', (_call, res) => json(res, 403, { code: 'forbidden', message: 'Desktop sign-in is not allowed for this account.' }));
    storeNativeReturn(PAGE, ADA.uid, Date.now() - 120_000);
    await open(PAGE, signedIn);
    expect(text()).toContain('Sign in to Moxlin desktop');
    expect(text()).toContain('Continue as Ada Lovelace (ada@moxlin.test) in the desktop app on this computer.');
    expect(api.calls).toEqual([]);
    await act(async () => document.querySelector<HTMLButtonElement>('[data-view="confirm"] button')!.click());
    await settle(() => expect(text()).toContain('Desktop sign-in is not allowed for this account.'));
    expect(submitted).toEqual([]);
  });
});
