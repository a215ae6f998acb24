import { randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import { openDatabase, type Db } from '../src/db/database.js';
import { RELAY_CODE_LIFETIME_MS, RelayStore } from '../src/auth/relays.js';
import { api, craftToken, expectErrorShape, freshAccount, removeDataDir, signIn, signInWithLink, startTestService, type TestService } from './support.js';

const WEB = 'https://app.moxlin.test';
const emulator = () => inject('emulatorHost');
const toolkit = (path: string) => `http://${emulator()}/identitytoolkit.googleapis.com/v1/${path}`;

let service: TestService;
beforeAll(async () => {
  service = await startTestService({ webAppOrigin: WEB });
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const newRelay = () => randomBytes(16).toString('hex');

/** The sign-in links the emulator holds for an email (what it would have mailed). */
async function mailedLinks(email: string): Promise<string[]> {
  const response = await fetch(`http://${emulator()}/emulator/v1/projects/demo-moxlin/oobCodes`);
  const { oobCodes } = (await response.json()) as { oobCodes: { email: string; requestType: string; oobLink: string }[] };
  return oobCodes.filter((c) => c.email === email.toLowerCase() && c.requestType === 'EMAIL_SIGNIN').map((c) => c.oobLink);
}

/** Where a browser opening the mailed link lands: the emulator's action page redirects there. */
async function landingOf(link: string): Promise<string> {
  const response = await fetch(link, { redirect: 'manual' });
  expect(response.status).toBe(303);
  return response.headers.get('location')!;
}

async function requestLink(email: string, relay = newRelay()) {
  const continueUrl = `${WEB}/signin/finish?next=%2Fp%2Fab12cd34&relay=${relay}`;
  return { relay, answer: await api(service.origin, '/auth/email-link', { body: { email, continue_url: continueUrl, relay } }) };
}

describe('POST /auth/email-link', () => {
  it('has the emulator mail a link that signs in to the account of that email', async () => {
    const account = await freshAccount('mail');
    const { relay, answer } = await requestLink(account.email);
    expect(answer.status).toBe(204);
    const [link] = await mailedLinks(account.email);
    expect(new URL(new URL(link!).searchParams.get('continueUrl')!).searchParams.get('relay')).toBe(relay);
    expect(await signInWithLink(account.email, link!)).toEqual({ status: 200, uid: account.uid });
  });

  const foreign = [
    ['another site', 'https://evil.test/signin/finish'],
    ['a look-alike host', 'https://app.moxlin.test.evil.test/signin/finish'],
    ['the web host over http', 'http://app.moxlin.test/signin/finish'],
    ['credentials in the address', 'https://someone@app.moxlin.test/signin/finish'],
    ['a relative address', '//evil.test/signin/finish'],
    ['a script address', 'javascript:alert(1)'],
  ];
  it.each(foreign)('refuses a continue address on %s and sends nothing', async (_name, continueUrl) => {
    const email = `foreign-${randomUUID()}@moxlin.test`;
    const answer = await api(service.origin, '/auth/email-link', { body: { email, continue_url: continueUrl, relay: newRelay() } });
    expectErrorShape(answer, 400, 'bad_request');
    expect(await mailedLinks(email)).toEqual([]);
  });

  it('refuses a continue address that names another relay, and a malformed email', async () => {
    const email = `other-relay-${randomUUID()}@moxlin.test`;
    const other = await api(service.origin, '/auth/email-link', { body: { email, continue_url: `${WEB}/signin/finish?relay=${newRelay()}`, relay: newRelay() } });
    expectErrorShape(other, 400, 'bad_request');
    const malformed = await api(service.origin, '/auth/email-link', { body: { email: 'no-at-sign', continue_url: `${WEB}/signin/finish`, relay: newRelay() } });
    expectErrorShape(malformed, 400, 'bad_request');
    expect(malformed.body.message).toBe("That email doesn't look right. Check it and try again.");
    expect(await mailedLinks(email)).toEqual([]);
  });
});

describe('the email-link relay over HTTP', () => {
  it('hands a link opened elsewhere over as a code that works once, for its own nonce only', async () => {
    const account = await freshAccount('relay');
    const { relay } = await requestLink(account.email);
    const landing = await landingOf((await mailedLinks(account.email))[0]!);

    const handed = await api(service.origin, '/auth/relay/hand', { body: { nonce: relay, link: landing } });
    expect(handed.status).toBe(200);
    expect(handed.body.code).toMatch(/^[0-9]{6}$/);
    const code: string = handed.body.code;
    const wrongCode = String((Number(code) + 1) % 1_000_000).padStart(6, '0');

    expectErrorShape(await api(service.origin, '/auth/relay/take', { body: { nonce: newRelay(), code } }), 404, 'relay_not_found');
    expectErrorShape(await api(service.origin, '/auth/relay/take', { body: { nonce: relay, code: wrongCode } }), 400, 'relay_code_wrong');

    const taken = await api(service.origin, '/auth/relay/take', { body: { nonce: relay, code: `${code.slice(0, 3)} ${code.slice(3)}` } });
    expect(taken.status).toBe(200);
    expect(taken.body).toEqual({ link: landing });
    expect(await signInWithLink(account.email, taken.body.link)).toEqual({ status: 200, uid: account.uid });

    expectErrorShape(await api(service.origin, '/auth/relay/take', { body: { nonce: relay, code } }), 410, 'relay_code_used');
    expectErrorShape(await api(service.origin, '/auth/relay/hand', { body: { nonce: relay, link: landing } }), 410, 'relay_code_used');
  });

  it('refuses to keep anything that is not a sign-in link of the web app for this nonce', async () => {
    const nonce = newRelay();
    const good = new URL(`${WEB}/signin/finish?relay=${nonce}&mode=signIn&oobCode=abc&apiKey=k`);
    const variants: [string, (u: URL) => void][] = [
      ['another origin', (u) => (u.host = 'evil.test')],
      ['another relay', (u) => u.searchParams.set('relay', newRelay())],
      ['no oobCode', (u) => u.searchParams.delete('oobCode')],
      ['another mode', (u) => u.searchParams.set('mode', 'resetPassword')],
    ];
    for (const [name, change] of variants) {
      const link = new URL(good);
      change(link);
      const answer = await api(service.origin, '/auth/relay/hand', { body: { nonce, link: link.toString() } });
      expect(answer.status, name).toBe(400);
      expectErrorShape(answer, 400, 'bad_request');
    }
    expectErrorShape(await api(service.origin, '/auth/relay/take', { body: { nonce, code: '123456' } }), 404, 'relay_not_found');
  });

  it('validates bodies strictly', async () => {
    const cases: [string, unknown][] = [
      ['/auth/relay/hand', { nonce: 'NOT-HEX', link: `${WEB}/signin/finish` }],
      ['/auth/relay/take', { nonce: newRelay() }],
      ['/auth/relay/take', { nonce: newRelay(), code: 123456 }],
      ['/auth/relay/take', { nonce: newRelay(), code: '123456', extra: true }],
    ];
    for (const [path, body] of cases) expectErrorShape(await api(service.origin, path, { body }), 400, 'bad_request');
  });
});

describe('relay codes in the store', () => {
  let dir: string;
  let db: Db;
  let clock = 1_000_000;
  const store = () => new RelayStore(db, () => clock);
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), 'moxlin-relays-'));
    db = openDatabase(join(dir, 'relays.sqlite'));
  });
  afterAll(() => {
    db.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const linkFor = (nonce: string) => `${WEB}/signin/finish?relay=${nonce}&mode=signIn&oobCode=secret-oob-${nonce}`;
  const codeOf = (result: ReturnType<RelayStore['hand']>) => {
    if (!result.ok) throw new Error(result.failure.message);
    return result.value;
  };

  it('answers the link until 30 minutes have passed, and "expired" from then on', async () => {
    const early = newRelay();
    const late = newRelay();
    clock = 1_000_000;
    const earlyCode = codeOf(store().hand(early, linkFor(early)));
    const lateCode = codeOf(store().hand(late, linkFor(late)));
    clock += RELAY_CODE_LIFETIME_MS - 1;
    expect(store().take(early, earlyCode)).toEqual({ ok: true, value: linkFor(early) });
    clock += 1;
    const expired = store().take(late, lateCode);
    expect(expired.ok || expired.failure).toMatchObject({ status: 410, code: 'relay_code_expired' });
  });

  it('keeps the link sealed: the file holds neither the nonce nor the link', () => {
    const nonce = newRelay();
    codeOf(store().hand(nonce, linkFor(nonce)));
    const rows = JSON.stringify(db.prepare('SELECT * FROM sign_in_relays').all());
    expect(rows).not.toContain(nonce);
    expect(rows).not.toContain('secret-oob');
  });

  it('lets a second hand-over replace the earlier code', () => {
    const nonce = newRelay();
    const first = codeOf(store().hand(nonce, linkFor(nonce)));
    let second = codeOf(store().hand(nonce, `${linkFor(nonce)}&again=1`));
    // One draw in a million repeats the code; hand over again until it differs.
    while (second === first) second = codeOf(store().hand(nonce, `${linkFor(nonce)}&again=1`));
    expect(store().take(nonce, first)).toMatchObject({ ok: false, failure: { code: 'relay_code_wrong' } });
    expect(store().take(nonce, second)).toEqual({ ok: true, value: `${linkFor(nonce)}&again=1` });
  });

  it('survives a restart of the service (the file keeps the relay)', () => {
    const nonce = newRelay();
    const code = codeOf(store().hand(nonce, linkFor(nonce)));
    db.close();
    db = openDatabase(join(dir, 'relays.sqlite'));
    expect(store().take(nonce, code)).toEqual({ ok: true, value: linkFor(nonce) });
  });
});

/** A provider token as the emulator fakes them: bare JSON claims. */
const fakeClaims = (claims: Record<string, unknown>) => JSON.stringify({ sub: 'provider-user-1', iss: '', aud: '', exp: 0, iat: 0, ...claims });

describe('POST /auth/same-email', () => {
  it('answers a link for the account of an email the provider token proves', async () => {
    const account = await freshAccount('same');
    const proofs = [
      { provider: 'google.com', access_token: fakeClaims({ email: account.email.toUpperCase(), email_verified: true }), id_token: '' },
      { provider: 'apple.com', access_token: '', id_token: craftToken({ sub: 'apple-1', email: account.email, email_verified: true }) },
    ];
    for (const proof of proofs) {
      const answer = await api(service.origin, '/auth/same-email', { body: { ...proof, email: account.email } });
      expect(answer.status, proof.provider).toBe(200);
      expect(answer.body.email).toBe(account.email);
      expect(new URL(answer.body.link).searchParams.get('continueUrl')).toBe(`${WEB}/signin/finish`);
      expect(await signInWithLink(answer.body.email, answer.body.link)).toEqual({ status: 200, uid: account.uid });
    }
  });

  const refused: [string, string, (email: string) => { access_token: string; id_token: string }][] = [
    ['another email in the token', 'google.com', () => ({ access_token: fakeClaims({ email: 'someone-else@moxlin.test', email_verified: true }), id_token: '' })],
    ['an unverified email', 'github.com', (email) => ({ access_token: fakeClaims({ email, email_verified: false }), id_token: '' })],
    ["the emulator's made-up access token, which names no email", 'google.com', () => ({ access_token: 'FirebaseAuthEmulatorFakeAccessToken_google.com', id_token: '' })],
    ['a signed token it cannot check', 'microsoft.com', (email) => ({ access_token: craftToken({ sub: 'x', email, email_verified: true }, { alg: 'RS256' }, 'c2ln'), id_token: '' })],
    ['Apple without its ID token', 'apple.com', (email) => ({ access_token: fakeClaims({ email, email_verified: true }), id_token: '' })],
  ];
  it.each(refused)('refuses %s and makes no link', async (_name, provider, tokens) => {
    const email = `victim-${randomUUID()}@moxlin.test`;
    const answer = await api(service.origin, '/auth/same-email', { body: { provider, email, ...tokens(email) } });
    expectErrorShape(answer, 403, 'forbidden');
    expect(await mailedLinks(email)).toEqual([]);
  });

  it('refuses an unknown provider', async () => {
    const answer = await api(service.origin, '/auth/same-email', { body: { provider: 'password', email: 'a@moxlin.test', access_token: 'x', id_token: '' } });
    expectErrorShape(answer, 400, 'bad_request');
  });
});

describe('POST /auth/desktop', () => {
  it("answers the browser account's uid, email and a link that signs in as the same uid", async () => {
    const account = await freshAccount('desk');
    const token = await signIn(account.email, account.password);
    const answer = await api(service.origin, '/auth/desktop', { token, method: 'POST' });
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ uid: account.uid, email: account.email });
    const link = new URL(answer.body.link);
    expect(link.searchParams.get('mode')).toBe('signIn');
    expect(new URL(link.searchParams.get('continueUrl')!).origin).toBe(WEB);
    expect(await signInWithLink(answer.body.email, answer.body.link)).toEqual({ status: 200, uid: account.uid });
  });

  it('needs the browser session', async () => {
    expectErrorShape(await api(service.origin, '/auth/desktop', { method: 'POST' }), 401, 'unauthorized');
  });
});

describe('POST /auth/mobile/approve', () => {
  const challenge = () => randomBytes(32).toString('base64url');
  async function passwordSignIn(email: string, password: string) {
    const response = await fetch(toolkit('accounts:signInWithPassword?key=test-key'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password, returnSecureToken: true }),
    });
    return (await response.json()) as { idToken: string; refreshToken: string };
  }

  it("stores the approval sealed, once per challenge, for the approving account's own sign-in only", async () => {
    const account = await freshAccount('mobile');
    const other = await freshAccount('mobile-other');
    const mine = await passwordSignIn(account.email, account.password);
    const theirs = await passwordSignIn(other.email, other.password);
    const approval = { challenge: challenge(), refresh_token: mine.refreshToken, api_key: 'test-key' };

    const stranger = await api(service.origin, '/auth/mobile/approve', { token: mine.idToken, body: { ...approval, refresh_token: theirs.refreshToken } });
    expectErrorShape(stranger, 403, 'forbidden');
    expectErrorShape(await api(service.origin, '/auth/mobile/approve', { token: mine.idToken, body: { ...approval, refresh_token: 'not-a-token' } }), 400, 'bad_request');

    expect((await api(service.origin, '/auth/mobile/approve', { token: mine.idToken, body: approval })).status).toBe(204);
    expectErrorShape(await api(service.origin, '/auth/mobile/approve', { token: mine.idToken, body: approval }), 409, 'conflict');

    const rows = service.db.prepare('SELECT * FROM mobile_approvals').all();
    expect(rows).toHaveLength(1);
    expect(JSON.stringify(rows)).not.toContain(mine.refreshToken);
    expect(JSON.stringify(rows)).not.toContain(approval.challenge);
  });

  it('needs a token and a well-formed challenge', async () => {
    const body = { challenge: challenge(), refresh_token: 'r', api_key: 'k' };
    expectErrorShape(await api(service.origin, '/auth/mobile/approve', { body }), 401, 'unauthorized');
    const token = await signIn('ada@moxlin.test');
    expectErrorShape(await api(service.origin, '/auth/mobile/approve', { token, body: { ...body, challenge: 'short' } }), 400, 'bad_request');
  });
});

describe('POST /auth/trouble', () => {
  it('stores a report without a session, and refuses one it cannot read', async () => {
    const report = { code: 'auth/account-exists ways=google,email', method: 'github', redirect: true, adding: false, browser: 'Safari iOS, installed' };
    expect((await api(service.origin, '/auth/trouble', { body: report })).status).toBe(204);
    expect(service.db.prepare('SELECT code, method, redirect, adding, browser FROM sign_in_trouble').all()).toEqual([
      { code: report.code, method: 'github', redirect: 1, adding: 0, browser: 'Safari iOS, installed' },
    ]);
    expectErrorShape(await api(service.origin, '/auth/trouble', { body: { ...report, browser: 'Netscape' } }), 400, 'bad_request');
    expectErrorShape(await api(service.origin, '/auth/trouble', { body: { ...report, redirect: 'yes' } }), 400, 'bad_request');
    expect(service.db.prepare('SELECT COUNT(*) AS n FROM sign_in_trouble').get()).toEqual({ n: 1 });
  });
});
