// Starting chats and adding people against a real HTTP server on loopback: the address and body
// that go out (a Space scope kept, "all" dropped), an existing direct message answered again,
// and the service's own sentence when it refuses.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, startApiServer, type ApiServer } from './testing/apiServer';
import type { CallOutcome, StartedConversation } from './conversationCalls';
import { UNREADABLE_ERROR_MESSAGE } from './serviceError';

let api: ApiServer;
let calls: typeof import('./conversationCalls');

beforeAll(async () => {
  api = await startApiServer();
  vi.doMock('../config', () => ({ config: { apiOrigin: api.origin } }));
  calls = await import('./conversationCalls');
});
afterAll(() => api.close());
afterEach(() => {
  api.calls.length = 0;
});

const SPACE = '0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9';
const DIRECT = { kind: 'direct' as const, member_ids: ['u-ben'] };

describe('starting a chat', () => {
  it.each<[string, string | null, string]>([
    ['no scope: the main area', null, '/projects/a1b2c3d4/conversations'],
    ['every area shown: the main area', 'all', '/projects/a1b2c3d4/conversations'],
    ['a Space: in that Space', SPACE, `/projects/a1b2c3d4/conversations?scope=${SPACE}`],
  ])('%s', async (_, scope, path) => {
    api.on(`POST ${path}`, (_call, res) => json(res, 201, { conversation: { id: 'c-new' }, created: true }));
    expect(await calls.startConversation('a1b2c3d4', scope, DIRECT)).toEqual({ ok: true, value: { id: 'c-new', created: true } });
    expect(api.calls.map((c) => [c.method, c.path, JSON.parse(c.body)])).toEqual([['POST', path, DIRECT]]);
  });

  it.each<[string, number, unknown, CallOutcome<StartedConversation>]>([
    ['the direct message that exists already', 200, { conversation: { id: 'c-old' }, created: false }, { ok: true, value: { id: 'c-old', created: false } }],
    ['a refusal, in the service\'s words', 400, { code: 'bad_request', message: 'A group chat needs a name.' }, { ok: false, message: 'A group chat needs a name.' }],
    ['a success without a conversation', 201, { created: true }, { ok: false, message: UNREADABLE_ERROR_MESSAGE }],
  ])('%s', async (_, status, body, outcome) => {
    api.on('POST /projects/b0b0b0b0/conversations', (_call, res) => json(res, status, body));
    expect(await calls.startConversation('b0b0b0b0', null, { kind: 'group', name: 'G', member_ids: ['u-1', 'u-2'] })).toEqual(outcome);
  });
});

describe('adding people to a group', () => {
  it('posts the people to add and passes a refusal on', async () => {
    api.on('POST /conversations/c-1/members', (_call, res) => json(res, 200, { conversation: { id: 'c-1' } }));
    expect(await calls.addConversationMembers('c-1', ['u-cleo', 'u-dev'])).toEqual({ ok: true, value: undefined });
    expect(JSON.parse(api.calls[0]!.body)).toEqual({ add: ['u-cleo', 'u-dev'] });
    api.on('POST /conversations/c-2/members', (_call, res) => json(res, 409, { code: 'conflict', message: 'Only the members of a group chat can be changed.' }));
    expect(await calls.addConversationMembers('c-2', ['u-cleo'])).toEqual({ ok: false, message: 'Only the members of a group chat can be changed.' });
  });
});
