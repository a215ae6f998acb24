// The people of a workspace against a real HTTP server on loopback: the address that goes out
// (the area a new chat would be made in), what the reader keeps of an answer, and refusals.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from './testing/apiServer';
import { isServiceError } from './serviceError';
import type { WorkspaceMember } from './workspaces';

let api: ApiServer;
let workspaces: typeof import('./workspaces');

beforeAll(async () => {
  api = await startApiServer();
  vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  workspaces = await import('./workspaces');
});
afterAll(() => api.close());
afterEach(() => {
  api.calls.length = 0;
});

const ADA = { kind: 'person', user_id: 'u-ada', name: 'Ada Lovell', avatar_url: null };
const SPACE = '0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9';

describe('reading a people answer', () => {
  it.each<[string, unknown, WorkspaceMember[]]>([
    ['a person as sent', { members: [ADA] }, [ADA]],
    ['another kind of member, kept for the chooser to tell apart', { members: [{ ...ADA, kind: 'agent', user_id: 'a-1' }] }, [{ ...ADA, kind: 'agent', user_id: 'a-1' }]],
    ['an avatar address', { members: [{ ...ADA, avatar_url: 'https://img.test/a.png' }] }, [{ ...ADA, avatar_url: 'https://img.test/a.png' }]],
    ['an avatar that is not an address', { members: [{ ...ADA, avatar_url: 7 }, { ...ADA, user_id: 'u-2', avatar_url: '' }] }, [ADA, { ...ADA, user_id: 'u-2' }]],
    ['entries without an id, a name or a kind', { members: [{ ...ADA, user_id: '' }, { ...ADA, name: 3 }, { ...ADA, kind: undefined }, null, 'ada', ADA] }, [ADA]],
    ['no list', { people: [ADA] }, []],
    ['no body', undefined, []],
  ])('%s', (_case, body, members) => {
    expect(workspaces.readPeople(body)).toEqual(members);
  });
});

describe('listing the people of a workspace', () => {
  it.each<[string, string | null, string]>([
    ['no scope: the main area', null, '/projects/a1b2c3d4-northwind/people'],
    ['every area shown: the main area, where a new chat goes', 'all', '/projects/a1b2c3d4-northwind/people'],
    ['a Space: its people', SPACE, `/projects/a1b2c3d4-northwind/people?scope=${SPACE}`],
  ])('%s', async (_case, scope, path) => {
    api.on(`GET ${path}`, (_call, res) => json(res, 200, { members: [ADA] }));
    expect(await workspaces.listPeople('a1b2c3d4-northwind', scope)).toEqual([ADA]);
    expect(api.calls.map((c) => [c.method, c.path])).toEqual([['GET', path]]);
  });

  it("throws the service's refusal", async () => {
    const refusal = { code: 'forbidden', message: 'You can only work in the Spaces of this workspace that you belong to.' };
    api.on('GET /projects/b0b0b0b0/people', (_call, res) => json(res, 403, refusal));
    const error = await workspaces.listPeople('b0b0b0b0').catch((e: unknown) => e);
    expect(isServiceError(error) && [error.status, error.message]).toEqual([403, refusal.message]);
  });
});
