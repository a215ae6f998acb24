import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';

let service: TestService;
let token: string;
beforeAll(async () => {
  service = await startTestService();
  token = await signIn('cleo@moxlin.test');
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

describe('PATCH /me', () => {
  it('saves the product news choice and the name', async () => {
    const saved = await api(service.origin, '/me', { token, method: 'PATCH', body: { product_news: true, name: '  Cleo M.  ' } });
    expect(saved.status).toBe(200);
    expect(saved.body).toMatchObject({ product_news: true, product_news_choice_pending: false, name: 'Cleo M.' });
    expect((await api(service.origin, '/me', { token })).body).toMatchObject({ product_news: true, name: 'Cleo M.' });
  });

  const invalid: [string, { body?: unknown; rawBody?: string; headers?: Record<string, string> }][] = [
    ['a text for product_news', { body: { product_news: 'yes' } }],
    ['a number for product_news', { body: { product_news: 1 } }],
    ['nothing to change', { body: {} }],
    ['an empty name', { body: { name: '' } }],
    ['a blank name', { body: { name: '   ' } }],
    ['an unknown field', { body: { product_news: false, admin: true } }],
    ['an array', { body: [{ product_news: false }] }],
    ['broken JSON', { rawBody: '{"product_news": tru' }],
    ['a body that is not JSON', { rawBody: 'product_news=true', headers: { 'Content-Type': 'application/x-www-form-urlencoded' } }],
  ];
  it.each(invalid)('refuses %s and writes nothing', async (_name, request) => {
    const before = service.db.prepare('SELECT name, product_news FROM users WHERE uid = ?').get('seed-cleo');
    const answer = await api(service.origin, '/me', { token, method: 'PATCH', ...request });
    expect(answer.status === 400 || answer.status === 415).toBe(true);
    expectErrorShape(answer, answer.status, 'bad_request');
    expect(service.db.prepare('SELECT name, product_news FROM users WHERE uid = ?').get('seed-cleo')).toEqual(before);
  });

  it('refuses a body over the size limit with 413', async () => {
    const answer = await api(service.origin, '/me', { token, method: 'PATCH', body: { name: 'x'.repeat(2 * 1024 * 1024) } });
    expectErrorShape(answer, 413, 'bad_request');
  });
});

describe('arrival record and activity', () => {
  it('stores the arrival record and refuses a nested one without storing it', async () => {
    const count = () => (service.db.prepare('SELECT COUNT(*) AS n FROM arrivals').get() as { n: number }).n;
    expect((await api(service.origin, '/me/source', { token, body: { source: 'newsletter', landing: '/pricing' } })).status).toBe(204);
    expect(count()).toBe(1);
    expectErrorShape(await api(service.origin, '/me/source', { token, body: { source: { nested: true } } }), 400, 'bad_request');
    expect(count()).toBe(1);
  });

  it('reports activity for the own account only, naming the availability when it changed', async () => {
    const me = service.people.cleo!.id;
    expectErrorShape(await api(service.origin, '/me/availability/active', { token, body: { account: service.people.ada!.id } }), 403, 'forbidden');
    const first = await api(service.origin, '/me/availability/active', { token, body: { account: me } });
    const second = await api(service.origin, '/me/availability/active', { token, body: { account: me } });
    expect(first.body.availability).toBe('active');
    expect(second.status).toBe(200);
    expect(second.body.availability).toBeUndefined();
  });
});
