// Calls made with a particular slot's token, against a real HTTP server on loopback: the
// token and body go out as given, and every kind of failure comes back as null.
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

let server: Server;
const seen: { method?: string; url?: string; auth?: string; type?: string; body: string }[] = [];

const readBody = (req: IncomingMessage) =>
  new Promise<string>((resolve) => {
    let text = '';
    req.on('data', (c) => (text += c));
    req.on('end', () => resolve(text));
  });

beforeAll(async () => {
  server = createServer(async (req, res) => {
    seen.push({ method: req.method, url: req.url, auth: req.headers.authorization, type: req.headers['content-type'], body: await readBody(req) });
    if (req.url === '/api/v1/ok') res.writeHead(200, { 'content-type': 'application/json' }).end('{"count":3}');
    else if (req.url === '/api/v1/html') res.writeHead(200).end('<html>');
    else if (req.url === '/api/v1/slow') setTimeout(() => res.writeHead(200).end('{}'), 2_000);
    else res.writeHead(401, { 'content-type': 'application/json' }).end('{"code":"signed_out","message":"Signed out."}');
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  vi.doMock('../config', () => ({ config: { apiOrigin: `http://127.0.0.1:${port}` } }));
});

afterAll(() => {
  server.closeAllConnections();
  server.close();
});

describe('requests with a slot token', () => {
  it('sends the token and the JSON body, and gives the answer', async () => {
    const { requestWithToken } = await import('./accountCalls');
    expect(await requestWithToken('tok-2', 'POST', '/ok', { at: 1 })).toEqual({ count: 3 });
    expect(seen.at(-1)).toEqual({ method: 'POST', url: '/api/v1/ok', auth: 'Bearer tok-2', type: 'application/json', body: '{"at":1}' });
  });

  it('gives null for an error answer, a body that is not JSON, an abort and an unreachable service', async () => {
    const { requestWithToken } = await import('./accountCalls');
    expect(await requestWithToken('tok', 'GET', '/refused')).toBeNull();
    expect(await requestWithToken('tok', 'GET', '/html')).toBeNull();
    const abort = new AbortController();
    const slow = requestWithToken('tok', 'GET', '/slow', undefined, abort.signal);
    setTimeout(() => abort.abort(), 50);
    expect(await slow).toBeNull();
    vi.doMock('../config', () => ({ config: { apiOrigin: 'http://127.0.0.1:1' } }));
    vi.resetModules();
    const unreachable = await import('./accountCalls');
    expect(await unreachable.requestWithToken('tok', 'GET', '/ok')).toBeNull();
  });
});
