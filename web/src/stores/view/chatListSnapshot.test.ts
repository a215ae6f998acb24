// Chat list snapshots over the real store logic (fake-indexeddb in this thread) and an in-process
// service stand-in.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { ServiceError, UNREACHABLE_MESSAGE } from '../../service/serviceError';
import { createMessageStore } from '../messages/messageStoreClient';
import { createMessageStoreWorker } from '../messages/messageStoreWorker';
import { inProcessWorker } from '../testing/inProcessWorker';
import { message } from '../testing/messages';
import { CHATS_REFRESH_FAILED, loadChatList } from './chatListSnapshot';
import type { ConversationApi } from './conversationApi';

const ME = 'me-user';
const REQUEST = { account: ME, project: 'ab12cd34', scope: 'main', selected: null };

function setup(answer: () => unknown) {
  const logic = createMessageStoreWorker({ indexedDB: new IDBFactory(), fetch: () => Promise.reject(new Error('not used')) });
  const store = createMessageStore(() => inProcessWorker((r) => logic.handle(r)));
  const paths: string[] = [];
  const api = { get: async (path: string) => (paths.push(path), answer()) } as unknown as ConversationApi;
  const shown: unknown[] = [];
  return { store, paths, run: () => loadChatList(REQUEST, { store, api, show: (s) => shown.push(s), isCurrent: () => true }), shown };
}

describe('chat list snapshots', () => {
  it('shows the stored snapshot first, then the service’s answer, which replaces it in the store', async () => {
    let version = 1;
    const { run, shown, paths } = setup(() => ({ conversations: [{ id: `c${version}` }] }));
    expect(await run()).toEqual({ ok: true, snapshot: { conversations: [{ id: 'c1' }] } });
    version = 2;
    await run();
    expect(shown).toEqual([{ conversations: [{ id: 'c1' }] }, { conversations: [{ id: 'c1' }] }, { conversations: [{ id: 'c2' }] }]);
    expect(paths[0]).toBe('/projects/ab12cd34/conversations?section=chats&scope=main');
  });

  it.each<[number, string, boolean]>([
    [401, 'Sign in again.', true],
    [403, 'No access.', true],
    [404, 'Not found.', true],
    [500, 'Broken.', false],
    [0, UNREACHABLE_MESSAGE, false],
  ])('answers %i: error text and whether stored messages are cleared', async (status, text, clears) => {
    const { store, run } = setup(() => { throw new ServiceError(status, 'x', text); });
    await store.write(ME, 'c', [message('c', 1)], false);
    const outcome = await run();
    expect(outcome).toEqual({ ok: false, status, error: status === 0 ? CHATS_REFRESH_FAILED : text });
    await store.upsert(ME, 'other', []);
    expect((await store.read(ME, 'c')) === null).toBe(clears);
  });
});
