import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { inject } from 'vitest';
import { api, craftToken, expectErrorShape, removeDataDir, signIn, startTestService, UUID, validClaims, type TestService } from './support.js';

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

describe('identity', () => {
  it('answers /me for an emulator token with the service user, whose id is a UUID distinct from the uid', async () => {
    const answer = await api(service.origin, '/me', { token: await signIn('ada@moxlin.test') });
    expect(answer.status).toBe(200);
    expect(answer.body).toMatchObject({ id: service.people.ada!.id, name: 'Ada Lovell', email: 'ada@moxlin.test', avatar_url: null, product_news_choice_pending: true });
    expect(answer.body.id).toMatch(UUID);
    expect(answer.body.id).not.toBe('seed-ada');
    expect(answer.headers.get('x-request-id')).toMatch(UUID);
  });

  it('makes a user on the first request of an unknown identity, once', async () => {
    const email = `new-${Date.now()}@moxlin.test`;
    const created = await fetch(`http://${inject('emulatorHost')}/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test-key`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password: 'another-password', returnSecureToken: true }),
    }).then((r) => r.json() as Promise<{ idToken: string; localId: string }>);
    const first = await api(service.origin, '/me', { token: created.idToken });
    const second = await api(service.origin, '/me', { token: created.idToken });
    expect(first.status).toBe(200);
    expect(first.body).toMatchObject({ email, name: email.split('@')[0] });
    expect(first.body.id).toMatch(UUID);
    expect(first.body.id).not.toBe(created.localId);
    expect(second.body.id).toBe(first.body.id);
    expect(service.db.prepare('SELECT COUNT(*) AS n FROM users WHERE uid = ?').get(created.localId)).toEqual({ n: 1 });
  });

  const now = () => Math.floor(Date.now() / 1000);
  const refused: [string, () => Record<string, string>][] = [
    ['no Authorization header', () => ({})],
    ['a header without Bearer', () => ({ Authorization: craftToken(validClaims('seed-ada')) })],
    ['garbage', () => ({ Authorization: 'Bearer not.a.token' })],
    ['a foreign audience', () => ({ Authorization: `Bearer ${craftToken(validClaims('seed-ada', { aud: 'other-project' }))}` })],
    ['a foreign issuer', () => ({ Authorization: `Bearer ${craftToken(validClaims('seed-ada', { iss: 'https://securetoken.google.com/other-project' }))}` })],
    ['an expired token', () => ({ Authorization: `Bearer ${craftToken(validClaims('seed-ada', { exp: now() - 3600, iat: now() - 7200, auth_time: now() - 7200 }))}` })],
    ['a token issued in the future', () => ({ Authorization: `Bearer ${craftToken(validClaims('seed-ada', { iat: now() + 3600, exp: now() + 7200 }))}` })],
    ['an empty subject', () => ({ Authorization: `Bearer ${craftToken(validClaims(''))}` })],
    ['a signed token that cannot be checked here', () => ({ Authorization: `Bearer ${craftToken(validClaims('seed-ada'), { alg: 'RS256', kid: 'x' }, 'c2lnbmF0dXJl')}` })],
  ];
  it.each(refused)('refuses %s with 401 unauthorized', async (_name, headers) => {
    const answer = await api(service.origin, '/me', { headers: headers() });
    expectErrorShape(answer, 401, 'unauthorized');
  });

  it('refuses tokens of a sign-in the user ended, and accepts a later sign-in', async () => {
    const token = await signIn('ben@moxlin.test');
    const other = await signIn('cleo@moxlin.test');
    expect((await api(service.origin, '/me/sign-out', { token, method: 'POST' })).status).toBe(204);

    expectErrorShape(await api(service.origin, '/me', { token }), 401, 'signed_out');
    // A refreshed token of the same sign-in keeps its auth_time and is refused too.
    const refreshed = craftToken(validClaims('seed-ben', { auth_time: JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString()).auth_time }));
    expectErrorShape(await api(service.origin, '/me', { token: refreshed }), 401, 'signed_out');
    expect((await api(service.origin, '/me', { token: other })).status).toBe(200);

    const later = now() + 2;
    const fresh = craftToken(validClaims('seed-ben', { auth_time: later, iat: later }));
    expect((await api(service.origin, '/me', { token: fresh })).body.id).toBe(service.people.ben!.id);
  });
});

describe('signed-token mode', () => {
  it('refuses every token, saying the stand-in cannot verify signatures', async () => {
    const signed = await startTestService({ authMode: 'signed' }, { tls: null });
    try {
      const answer = await api(signed.origin, '/me', { token: await signIn('ada@moxlin.test') });
      expectErrorShape(answer, 401, 'unauthorized');
      expect(answer.body.message).toContain('MOXLIN_AUTH_MODE=emulator');
    } finally {
      await signed.close();
      removeDataDir(signed);
    }
  });
});
