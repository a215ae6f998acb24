// The service client against a real HTTP server on loopback: headers, the error value for every
// kind of failure, the signed-out answer, and what each call leaves on the diagnostic trail.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from './testing/apiServer';

const settings = vi.hoisted(() => ({ config: { apiOrigin: '' } }));
vi.mock('../config', () => settings);

const { serviceRequest, servicePost, servicePatch, serviceDelete } = await import('./client');
const { connectServiceSession } = await import('./sessionAccess');
const { diagnosticTrail } = await import('./diagnostics/trail');
const { downloadExport, EXPORT_FAILED_MESSAGE } = await import('./exportDownload');
const { ServiceError, UNREACHABLE_MESSAGE, UNREADABLE_ERROR_MESSAGE, isWorthRetrying } = await import('./serviceError');

let api: ApiServer;
let uid: string | null;
const signOutIdentity = vi.fn(async () => undefined);

beforeAll(async () => {
  api = await startApiServer();
  settings.config.apiOrigin = api.origin;
});
afterAll(() => api.close());
beforeEach(() => {
  api.calls.length = 0;
  uid = 'uid-ada';
  signOutIdentity.mockClear();
  diagnosticTrail.clear();
  connectServiceSession({ getToken: async () => 'token-1', signOutIdentity, currentUid: () => uid });
});

type Answer = (res: import('node:http').ServerResponse, socketOf: () => import('node:net').Socket) => void;

const failureOf = (promise: Promise<unknown>) => promise.then(() => expect.fail('the call should have failed'), (error: unknown) => error);

const REQUEST_ID = '0F8FAD5B-D9CB-469F-A165-70867728950E';

describe('service calls', () => {
  it.each<[string, string, Answer, number, string, string]>([
    ['a JSON error body', 'GET /teams', (res) => json(res, 409, { code: 'team_full', message: 'This team is full.' }), 409, 'team_full', 'This team is full.'],
    ['an HTML error page', 'GET /broken', (res) => { res.writeHead(500, { 'Content-Type': 'text/html' }); res.end('<h1>Oops</h1>'); }, 500, 'error', UNREADABLE_ERROR_MESSAGE],
    ['a success whose body is not JSON', 'GET /garbled', (res) => { res.writeHead(200); res.end('<html>'); }, 200, 'error', UNREADABLE_ERROR_MESSAGE],
    ['a dropped connection', 'GET /dropped', (_res, socketOf) => socketOf().destroy(), 0, 'offline', UNREACHABLE_MESSAGE],
  ])('reject %s with the right service error', async (_what, route, answer, status, code, message) => {
    api.on(route, (_call, res) => answer(res, () => res.socket!));
    const error = await failureOf(serviceRequest(route.split(' ')[1]!));
    expect(error).toBeInstanceOf(ServiceError);
    expect(error).toMatchObject({ status, code, message });
    if (code === 'team_full') expect((error as InstanceType<typeof ServiceError>).data).toEqual({ code: 'team_full', message: 'This team is full.' });
  });

  it('send the time zone, the token and JSON, and let the caller’s own headers win', async () => {
    api.on('POST /things', (_call, res) => json(res, 200, { ok: true }));
    expect(await servicePost('/things', { a: 1 }, { headers: { 'X-Time-Zone': 'Pacific/Auckland', 'X-Extra': 'yes' } })).toEqual({ ok: true });
    const [call] = api.calls;
    expect(call?.headers).toMatchObject({
      authorization: 'Bearer token-1',
      'content-type': 'application/json',
      'x-time-zone': 'Pacific/Auckland',
      'x-extra': 'yes',
    });
    expect(call?.body).toBe('{"a":1}');
  });

  it('send no body and no content type for a POST without a value, and none of the token when signed out', async () => {
    connectServiceSession({ getToken: async () => null, signOutIdentity, currentUid: () => null });
    api.on('POST /ping', (_call, res) => json(res, 200, {}));
    await servicePost('/ping');
    expect(api.calls[0]?.body).toBe('');
    expect(api.calls[0]?.headers['content-type']).toBeUndefined();
    expect(api.calls[0]?.headers.authorization).toBeUndefined();
    expect(api.calls[0]?.headers['x-time-zone']).toBe(Intl.DateTimeFormat().resolvedOptions().timeZone);
  });

  it('resolve a 204 with nothing, and use the verbs as named', async () => {
    api.on('PATCH /me', (_call, res) => { res.writeHead(204); res.end(); });
    api.on('DELETE /things/a%2Fb', (_call, res) => { res.writeHead(204); res.end(); });
    expect(await servicePatch('/me', { product_news: true })).toBeUndefined();
    expect(await serviceDelete(`/things/${encodeURIComponent('a/b')}`)).toBeUndefined();
    expect(api.calls.map((c) => `${c.method} ${c.path} ${c.body}`)).toEqual(['PATCH /me {"product_news":true}', 'DELETE /things/a%2Fb ']);
  });

  it('sign the identity client out on a 401 with signed_out, and only then', async () => {
    api.on('GET /me', (_call, res) => json(res, 401, { code: 'signed_out', message: 'You were signed out.' }));
    api.on('GET /other', (_call, res) => json(res, 401, { code: 'unauthorized', message: 'No.' }));
    expect(await failureOf(serviceRequest('/other'))).toMatchObject({ status: 401, code: 'unauthorized' });
    expect(signOutIdentity).not.toHaveBeenCalled();
    expect(await failureOf(serviceRequest('/me'))).toMatchObject({ status: 401, code: 'signed_out', message: 'You were signed out.' });
    expect(signOutIdentity).toHaveBeenCalledOnce();
  });

  it('reject with the abort reason before fetching, also when the abort came while the token was fetched', async () => {
    const already = new AbortController();
    already.abort(new DOMException('Gone', 'AbortError'));
    expect(await failureOf(serviceRequest('/me', { signal: already.signal }))).toMatchObject({ name: 'AbortError', message: 'Gone' });

    const during = new AbortController();
    connectServiceSession({
      getToken: async () => {
        during.abort(new DOMException('Left', 'AbortError'));
        return 'token-1';
      },
      signOutIdentity,
      currentUid: () => uid,
    });
    expect(await failureOf(serviceRequest('/me', { signal: during.signal }))).toMatchObject({ message: 'Left' });
    expect(api.calls).toEqual([]);
  });
});

describe('the retry rule', () => {
  it.each([
    [new Error('boom'), true],
    [new ServiceError(0, 'offline', UNREACHABLE_MESSAGE), true],
    [new ServiceError(503, 'internal', 'Down.'), true],
    [new ServiceError(500, 'error', 'x'), true],
    [new ServiceError(404, 'not_found', 'Gone.'), false],
    [new ServiceError(429, 'rate_limited', 'Slow down.'), false],
  ])('%s → %s', (error, worth) => expect(isWorthRetrying(error)).toBe(worth));
});

describe('the diagnostic trail of service calls', () => {
  const events = () => diagnosticTrail.entries().map((entry) => entry.event);

  it('record a failed answer with its known code and request id, and an unknown code as other', async () => {
    api.on('GET /conversations/c1/messages?limit=50', (_call, res) => json(res, 409, { code: 'conflict', message: 'x' }, { 'X-Request-Id': REQUEST_ID }));
    api.on('POST /projects/p1/tasks', (_call, res) => json(res, 422, { code: 'weird_new_code', message: 'x', request_id: REQUEST_ID }));
    api.on('GET /projects', (_call, res) => json(res, 500, { code: 'internal', message: 'x', request_id: 'not-a-uuid' }, { 'X-Request-Id': 'nope' }));
    await failureOf(serviceRequest('/conversations/c1/messages?limit=50'));
    await failureOf(serviceRequest('/projects/p1/tasks', { method: 'POST', body: '{}' }));
    await failureOf(serviceRequest('/projects'));
    expect(events()).toEqual([
      expect.objectContaining({ source: 'api', operation: 'chat_load', outcome: 'failed', status: 409, code: 'conflict', request_id: REQUEST_ID.toLowerCase() }),
      expect.objectContaining({ operation: 'task_save', status: 422, code: 'other', request_id: REQUEST_ID.toLowerCase() }),
      expect.not.objectContaining({ request_id: expect.anything() }),
    ]);
    for (const event of events()) {
      expect(event.elapsed_ms).toBeGreaterThanOrEqual(0);
      expect(Date.parse(event.at)).not.toBeNaN();
    }
  });

  it('record successes of file preparing and finishing only, and no signed_out answer', async () => {
    api.on('POST /conversations/c1/uploads', (_call, res) => json(res, 200, { upload_url: 'u', attachment_id: 'a' }, { 'X-Request-Id': REQUEST_ID }));
    api.on('POST /personal/files/a/finish', (_call, res) => json(res, 200, {}));
    api.on('GET /projects', (_call, res) => json(res, 200, { projects: [] }));
    api.on('GET /me', (_call, res) => json(res, 401, { code: 'signed_out', message: 'x' }));
    await servicePost('/conversations/c1/uploads', {});
    await servicePost('/personal/files/a/finish', {});
    await serviceRequest('/projects');
    await failureOf(serviceRequest('/me'));
    expect(events().map((e) => [e.operation, e.outcome, e.status, e.request_id])).toEqual([
      ['file_prepare', 'succeeded', 200, REQUEST_ID.toLowerCase()],
      ['file_finalize', 'succeeded', 200, undefined],
    ]);
  });

  it('record a dropped connection as a network failure and a time-out as a time-out, but not the caller’s own cancel', async () => {
    const held: Array<() => void> = [];
    api.on('GET /dropped', (_call, res) => res.socket!.destroy());
    api.on('GET /slow', (_call, res) => held.push(() => json(res, 200, {})));
    await failureOf(serviceRequest('/dropped'));

    const timedOut = new AbortController();
    const slow = failureOf(serviceRequest('/slow', { signal: timedOut.signal }));
    await vi.waitFor(() => expect(held).toHaveLength(1));
    timedOut.abort(new DOMException('Too slow', 'TimeoutError'));
    expect(await slow).toMatchObject({ name: 'TimeoutError' });

    const cancelled = new AbortController();
    const left = failureOf(serviceRequest('/slow', { signal: cancelled.signal }));
    await vi.waitFor(() => expect(held).toHaveLength(2));
    cancelled.abort();
    expect(await left).toMatchObject({ name: 'AbortError' });
    held.forEach((answer) => answer());

    expect(events().map((e) => [e.operation, e.outcome, e.code])).toEqual([
      ['api_request', 'failed', 'network'],
      ['api_request', 'timeout', 'timeout'],
    ]);
  });

  it('leave out the feedback calls, calls without a user, and calls that end after the user changed', async () => {
    api.on('GET /admin/me', (_call, res) => json(res, 500, {}));
    api.on('POST /feedback', (_call, res) => json(res, 500, {}));
    api.on('GET /admin/feedback/1', (_call, res) => json(res, 500, {}));
    api.on('GET /switching', (_call, res) => {
      uid = 'uid-bob';
      json(res, 500, {});
    });
    await failureOf(serviceRequest('/admin/me'));
    await failureOf(serviceRequest('/feedback', { method: 'POST' }));
    await failureOf(serviceRequest('/admin/feedback/1'));
    await failureOf(serviceRequest('/switching'));
    uid = null;
    await failureOf(serviceRequest('/admin/feedback/1'));
    expect(api.calls).toHaveLength(5);
    expect(diagnosticTrail.entries()).toEqual([]);
  });
});

describe('export download', () => {
  it('save the answer under the given name, and turn a refusal into the export sentence', async () => {
    api.on('GET /projects/p1/export', (_call, res) => { res.writeHead(200, { 'Content-Type': 'text/csv' }); res.end('a,b\n1,2\n'); });
    api.on('GET /projects/p2/export', (_call, res) => json(res, 403, { code: 'forbidden', message: 'Not yours.' }));
    const saved: Array<[string, string]> = [];
    await downloadExport('/projects/p1/export', 'tasks.csv', (file, name) => void file.text().then((text) => saved.push([name, text])));
    await vi.waitFor(() => expect(saved).toEqual([['tasks.csv', 'a,b\n1,2\n']]));
    expect(api.calls[0]?.headers.authorization).toBe('Bearer token-1');
    expect(await failureOf(downloadExport('/projects/p2/export', 'x.csv', () => expect.fail('nothing to save')))).toMatchObject({
      status: 403,
      code: 'error',
      message: EXPORT_FAILED_MESSAGE,
    });
  });
});
