// @vitest-environment jsdom
// The real identity client of each slot against the Auth emulator: slots hold their users apart,
// tokens come from the emulator, sign-out ends only its own slot. Runs when the dev stack's
// emulator is named by MOXLIN_AUTH_EMULATOR_HOST (host:port), as in `scripts/dev-stack`.
import { beforeAll, describe, expect, it, vi } from 'vitest';

// The test runner resolves packages for Node, whose build of the library has no browser
// persistence; the page gets the browser build, so the test loads that one.
vi.mock('firebase/auth', () => import(new URL('../../node_modules/@firebase/auth/dist/esm/index.js', import.meta.url).pathname));

const host = process.env.MOXLIN_AUTH_EMULATOR_HOST;
const emulator = host ? `http://${host}` : '';
const PASSWORD = 'correct-horse-7';

async function createUser(email: string): Promise<string> {
  const response = await fetch(`${emulator}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=demo-key`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email, password: PASSWORD, returnSecureToken: true }),
  });
  const body = (await response.json()) as { localId?: string };
  if (!body.localId) throw new Error(`The emulator did not create ${email}: ${JSON.stringify(body)}`);
  return body.localId;
}

describe.skipIf(!host)('identity client per slot, against the Auth emulator', () => {
  const stamp = Date.now();
  const emails = [`ada-${stamp}@moxlin.test`, `bob-${stamp}@moxlin.test`];
  let uids: string[] = [];

  beforeAll(async () => {
    uids = await Promise.all(emails.map(createUser));
    vi.doMock('../config', () => ({
      config: { authEmulator: emulator, identityProvider: { apiKey: 'demo-key', authDomain: '127.0.0.1', projectId: 'demo-moxlin' } },
    }));
  });

  it('keeps each slot own user, token and sign-out', async () => {
    const { createFirebaseSlotClient, slotAppName } = await import('./firebaseSlotClient');
    expect([slotAppName(0), slotAppName(1), slotAppName(4)]).toEqual(['[DEFAULT]', 'moxlin-2', 'moxlin-5']);
    const first = createFirebaseSlotClient(0);
    const second = createFirebaseSlotClient(1);
    await Promise.all([first.ready(), second.ready()]);
    const seen: (string | null)[] = [];
    const stop = second.onAuthStateChanged((u) => seen.push(u?.uid ?? null), () => undefined);

    await first.signInWithPassword(emails[0]!, PASSWORD);
    await second.signInWithPassword(emails[1]!, PASSWORD);
    expect([first.currentUser()?.uid, second.currentUser()?.uid]).toEqual(uids);
    // Signing up with a password proves nothing about the email.
    expect(first.verifiedEmail()).toBeNull();
    const token = await second.getIdToken();
    const claims = JSON.parse(atob(token!.split('.')[1]!.replace(/-/g, '+').replace(/_/g, '/'))) as { user_id: string };
    expect(claims.user_id).toBe(uids[1]);
    await expect(first.signInWithPassword(emails[0]!, 'wrong')).rejects.toMatchObject({ code: expect.stringMatching(/^auth\//) });

    await second.signOut();
    expect([first.currentUser()?.uid, second.currentUser(), await second.getIdToken()]).toEqual([uids[0], null, null]);
    await vi.waitFor(() => expect(seen.at(-1)).toBeNull());
    expect(seen).toContain(uids[1]);
    stop();
  });

  it('signs in with an email link only for the uid a guard accepts', async () => {
    const { createFirebaseSlotClient } = await import('./firebaseSlotClient');
    const client = createFirebaseSlotClient(2);
    await client.ready();
    const email = `link-${stamp}@moxlin.test`;
    const newLink = async () => {
      await client.sendSignInLink(email, 'http://127.0.0.1/signin/finish?relay=r1');
      const codes = (await (await fetch(`${emulator}/emulator/v1/projects/demo-moxlin/oobCodes`)).json()) as { oobCodes: { email: string; oobLink: string }[] };
      return codes.oobCodes.filter((c) => c.email === email).at(-1)!.oobLink;
    };
    const first = await newLink();
    expect(client.isSignInLink(first)).toBe(true);

    const release = client.guardUser((user) => user.uid === 'someone-else');
    await expect(client.signInWithEmailLink(email, first)).rejects.toMatchObject({ code: 'auth/login-blocked' });
    expect(client.currentUser()).toBeNull();
    release();
    // The refused attempt used its link up; a new one signs in once nothing guards the slot.
    const user = await client.signInWithEmailLink(email, await newLink());
    expect([user.email, client.currentUser()?.uid, client.refreshToken()]).toEqual([email, user.uid, expect.any(String)]);
    // Opening the link proved the email.
    expect(client.verifiedEmail()).toBe(email);
    await client.signOut();
  });
});
