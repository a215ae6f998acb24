import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { NO_BUILD_MESSAGE } from '../src/http/webApp.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, UUID, type TestService } from './support.js';

let service: TestService;
let webRoot: string;
beforeAll(async () => {
  webRoot = join((await import('node:os')).tmpdir(), `moxlin-web-${process.pid}-${Date.now()}`);
  mkdirSync(join(webRoot, 'assets'), { recursive: true });
  writeFileSync(join(webRoot, 'index.html'), '<!doctype html><title>Moxlin</title>');
  writeFileSync(join(webRoot, 'assets', 'app.js'), 'console.log(1)');
  service = await startTestService({ webRoot, testControls: true }, { tls: null });
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

describe('serving the web app', () => {
  it('serves files, the app page for other addresses, and 404 for missing files', async () => {
    const file = await fetch(`${service.origin}/assets/app.js`);
    expect(await file.text()).toBe('console.log(1)');
    const page = await fetch(`${service.origin}/p/a1b2c3d4/home?scope=x`);
    expect(page.status).toBe(200);
    expect(await page.text()).toContain('<title>Moxlin</title>');
    expect((await fetch(`${service.origin}/assets/missing.js`)).status).toBe(404);
    expect(page.headers.get('x-request-id')).toMatch(UUID);
    // The root address is a page like any other, not a folder to refuse.
    const root = await fetch(`${service.origin}/`);
    expect(root.status).toBe(200);
    expect(await root.text()).toContain('<title>Moxlin</title>');
  });

  it('says to run make web when there is no build', async () => {
    const bare = await startTestService({}, { tls: null });
    try {
      const page = await fetch(`${bare.origin}/signin`);
      expect(page.status).toBe(503);
      expect(await page.text()).toBe(NO_BUILD_MESSAGE);
    } finally {
      await bare.close();
      removeDataDir(bare);
    }
  });

  it('answers unknown API addresses with a JSON 404', async () => {
    expectErrorShape(await api(service.origin, '/api/v1/nothing-here'), 404, 'not_found');
  });
});

describe('cross-origin calls', () => {
  const preflight = (origin: string) =>
    fetch(`${service.origin}/api/v1/me`, {
      method: 'OPTIONS',
      headers: { Origin: origin, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Headers': 'authorization,x-time-zone' },
    });

  it.each(['app://localhost', 'http://app.localhost'])('lets the desktop asset origin %s call the API', async (origin) => {
    const answer = await preflight(origin);
    expect(answer.status).toBe(204);
    expect(answer.headers.get('access-control-allow-origin')).toBe(origin);
    expect(answer.headers.get('access-control-allow-headers')).toMatch(/Authorization.*Content-Type.*X-Time-Zone/);
    const call = await fetch(`${service.origin}/api/v1/me`, { headers: { Origin: origin, Authorization: `Bearer ${await signIn('ada@moxlin.test')}` } });
    expect(call.headers.get('access-control-allow-origin')).toBe(origin);
    expect(call.headers.get('access-control-expose-headers')).toBe('X-Request-Id');
  });

  it('grants nothing to another origin', async () => {
    const answer = await preflight('https://elsewhere.example');
    expect(answer.headers.get('access-control-allow-origin')).toBeNull();
    expect(answer.headers.get('access-control-allow-headers')).toBeNull();
  });
});

describe('test controls', () => {
  it('hold a request for the asked time, and exist only when switched on', async () => {
    const health = '/api/v1/health';
    expect((await api(service.origin, '/__test/delay', { body: { method: 'GET', path: health, ms: 1500 } })).status).toBe(204);
    const started = Date.now();
    expect((await api(service.origin, health)).status).toBe(200);
    expect(Date.now() - started).toBeGreaterThanOrEqual(1500);
    expect((await api(service.origin, '/__test/reset', { method: 'POST' })).status).toBe(204);
    expectErrorShape(await api(service.origin, '/__test/delay', { body: { method: 'GET', path: health } }), 400, 'bad_request');

    const plain = await startTestService({}, { tls: null });
    try {
      expectErrorShape(await api(plain.origin, '/__test/delay', { body: { method: 'GET', path: health, ms: 10 } }), 404, 'not_found');
    } finally {
      await plain.close();
      removeDataDir(plain);
    }
  });
});
