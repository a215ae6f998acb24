// The outbox: its worker logic over fake-indexeddb (Node has no IndexedDB), the page client in
// front of it, and the move of legacy local-storage entries.
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { keyText } from '../idb';
import type { Message } from '../messageTypes';
import { inProcessWorker, type InProcessWorker } from '../testing/inProcessWorker';
import { MemoryStorage } from '../testing/memoryStorage';
import { message } from '../testing/messages';
import { LEGACY_UNSENT_PREFIX } from './legacyUnsent';
import { createOutbox } from './outboxClient';
import { OUTBOX_WORKER_FAILED, OUTGOING_NOT_SAVED, UNKNOWN_OUTBOX_OP } from './outboxTexts';
import { createOutboxWorker } from './outboxWorker';

const ME = 'me-user';

const pending = (cid: string, id: string, extra: Partial<Message> = {}): Message =>
  ({ ...message(cid, Number.MAX_SAFE_INTEGER, { id, author_id: ME, ...extra }), status: 'sending' });

function workerOver(factory: IDBFactory): InProcessWorker {
  const logic = createOutboxWorker(factory);
  return inProcessWorker((request) => logic.handle(request));
}

describe('outbox worker', () => {
  it('keeps the account’s own messages as failed, without file links, and reads them per conversation', async () => {
    const outbox = createOutbox(() => workerOver(new IDBFactory()), null);
    const withFile = pending('c', 'p1', { attachments: [{ id: 'a', url: 'https://files/a', thumb_url: 'https://files/a-thumb', name: 'a.png' }] });
    await outbox.save(ME, withFile);
    await outbox.save(ME, pending('other-conversation', 'p2'));
    expect(await outbox.read(ME, 'c')).toEqual([{ ...withFile, status: 'failed', attachments: [{ id: 'a', url: null, thumb_url: null, name: 'a.png' }] }]);
    expect(await outbox.count(ME)).toBe(2);
    expect(await outbox.count('someone-else')).toBe(0);
    await outbox.remove(ME, 'p1');
    expect(await outbox.read(ME, 'c')).toEqual([]);
    expect(await outbox.count(ME)).toBe(1);
  });

  it.each([
    ['another author', pending('c', 'x', { author_id: 'someone-else' })],
    ['no conversation', { ...pending('c', 'x'), conversation_id: undefined }],
    ['no id', { ...pending('c', 'x'), id: '' }],
    ['no message at all', undefined],
  ])('refuses to save a message with %s', async (_what, refused) => {
    const factory = new IDBFactory();
    const outbox = createOutbox(() => workerOver(factory), null);
    await expect(outbox.save(ME, refused as unknown as Message)).rejects.toThrow(OUTGOING_NOT_SAVED);
    expect(await outbox.count(ME)).toBe(0);
  });

  it('fails an unknown operation with its sentence', async () => {
    const logic = createOutboxWorker(new IDBFactory());
    expect(await logic.handle({ request: 7, op: 'purge', account: ME })).toEqual({ request: 7, error: UNKNOWN_OUTBOX_OP });
  });
});

describe('page-side outbox', () => {
  it('moves the account’s legacy entries in once and leaves other accounts’ and malformed ones alone', async () => {
    const storage = new MemoryStorage();
    const legacy = (account: string, id: string, value: unknown) => storage.setItem(`${LEGACY_UNSENT_PREFIX}${keyText(account, id)}`, JSON.stringify(value));
    legacy(ME, 'mine', { ...pending('c', 'mine'), attachments: [] });
    legacy('someone-else', 'theirs', { ...pending('c', 'theirs'), author_id: 'someone-else' });
    legacy(ME, 'renamed', pending('c', 'not-the-key-id'));
    legacy(ME, 'no-body', { ...pending('c', 'no-body'), body: null });
    storage.setItem(`${LEGACY_UNSENT_PREFIX}not json`, '{}');

    const outbox = createOutbox(() => workerOver(new IDBFactory()), storage);
    expect((await outbox.read(ME, 'c')).map((m) => [m.id, m.status])).toEqual([['mine', 'failed']]);
    expect(storage.getItem(`${LEGACY_UNSENT_PREFIX}${keyText(ME, 'mine')}`)).toBeNull();
    expect(storage.length).toBe(4);
    expect(await outbox.count('someone-else')).toBe(1);
    expect(storage.length).toBe(3);
  });

  it('rejects every waiting request when the worker fails, then starts a new worker', async () => {
    const silent = inProcessWorker(null);
    const workers = [silent, workerOver(new IDBFactory())];
    const outbox = createOutbox(() => workers.shift() ?? null, null);
    const waiting = [outbox.save(ME, pending('c', 'new')), outbox.count(ME)];
    await Promise.resolve();
    silent.crash();
    for (const request of waiting) await expect(request).rejects.toThrow(OUTBOX_WORKER_FAILED);
    await outbox.save(ME, pending('c', 'new'));
    expect(await outbox.count(ME)).toBe(1);
    await expect(createOutbox(() => null, null).count(ME)).rejects.toThrow(OUTBOX_WORKER_FAILED);
  });

  it('tries a failed legacy move again at the next operation', async () => {
    const storage = new MemoryStorage();
    storage.setItem(`${LEGACY_UNSENT_PREFIX}${keyText(ME, 'old')}`, JSON.stringify(pending('c', 'old')));
    const silent = inProcessWorker(null);
    const workers = [silent, workerOver(new IDBFactory())];
    const outbox = createOutbox(() => workers.shift() ?? null, storage);

    const saving = outbox.save(ME, pending('c', 'new'));
    await Promise.resolve();
    silent.crash(); // fails the move; the save itself goes to a new worker
    await saving;
    expect(storage.length).toBe(1);
    expect((await outbox.read(ME, 'c')).map((m) => m.id).sort()).toEqual(['new', 'old']);
    expect(storage.length).toBe(0);
  });
});
