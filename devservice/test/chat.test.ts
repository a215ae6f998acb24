import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedId } from '../src/seed/seedDatabase.js';
import { send } from '../src/storage/testSupport.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, testTls, type TestService } from './support.js';

let service: TestService;
const tokens: Record<string, string> = {};
const general = seedId('conversation:northwind:general');
const direct = seedId('conversation:northwind:ada-ben');

beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'ben', 'cleo', 'eli', 'fay']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const call = (who: string, path: string, options: { method?: string; body?: unknown } = {}) => api(service.origin, path, { token: tokens[who], ...options });
const post = (who: string, path: string, body: unknown) => call(who, path, { body });
const sendText = (who: string, cid: string, body: string, id = randomUUID()) => post(who, `/conversations/${cid}/messages`, { id, body });
const unread = async (who: string) =>
  (await call(who, '/projects')).body.projects.find((p: any) => p.short_id === 'a1b2c3d4').unread_count as number;

/** A new group chat of Ada and Cleo with `count` messages from Ada, for history that starts empty. */
async function groupWith(count: number): Promise<string> {
  const created = await post('ada', '/projects/a1b2c3d4/conversations', { kind: 'group', name: `Group ${randomUUID()}`, member_ids: [service.people.cleo!.id] });
  expect(created.status).toBe(201);
  const cid = created.body.conversation.id as string;
  for (let i = 1; i <= count; i++) expect((await sendText('ada', cid, `message ${i}`)).status).toBe(201);
  return cid;
}

describe('sending', () => {
  it('is idempotent on the client id and keeps unread counts in step', async () => {
    const benUnread = await unread('ben');
    const adaUnread = await unread('ada');
    const id = randomUUID();
    const first = await post('ada', `/conversations/${general}/messages`, { id, body: 'Agenda is in the doc.', reply_to: seedId('message:northwind:general:4') });
    expect(first.status).toBe(201);
    expect(first.body.message).toMatchObject({
      id, seq: 6, conversation_id: general, author_id: service.people.ada!.id, author_name: 'Ada Lovell', author_kind: 'person',
      body: 'Agenda is in the doc.', reply_body: 'Launch review moves to Thursday at 10.', reply_author: 'Ben Okafor', reply_deleted: false,
      attachments: [], reactions: [], deleted_at: null,
    });

    const again = await post('ada', `/conversations/${general}/messages`, { id, body: 'Agenda is in the doc.' });
    expect(again.status).toBe(200);
    expect(again.body.message).toEqual(first.body.message);
    const page = (await call('ada', `/conversations/${general}/messages?after_seq=5`)).body;
    expect(page.messages.map((m: any) => [m.id, m.seq])).toEqual([[id, 6]]);

    // Another author cannot take over the id.
    expectErrorShape(await post('ben', `/conversations/${general}/messages`, { id, body: 'mine now' }), 409, 'conflict');
    // Writing in a chat means having read it up to there (Ada had read General up to seq 3);
    // everyone else has one more unread.
    expect((await call('ada', `/conversations/${general}`)).body.conversation).toMatchObject({ last_read_seq: 6, unread_count: 0 });
    expect(await unread('ada')).toBe(adaUnread - 2);
    expect(await unread('ben')).toBe(benUnread + 1);
  });

  it.each([
    ['no text and no file', { body: '   ' }, 400],
    ['a reply to a message of another conversation', { body: 'x', reply_to: seedId('message:northwind:website:1') }, 400],
    ['an id that is not a UUID', { id: 'msg-1', body: 'x' }, 400],
    ['an unknown field', { body: 'x', colour: 'red' }, 400],
    ['an attachment that is not the sender upload', { body: 'x', attachments: [randomUUID()] }, 404],
  ])('refuses %s and stores nothing', async (_name, fields, status) => {
    const before = (await call('ada', `/conversations/${general}/messages?limit=1`)).body.messages[0].seq;
    const answer = await post('ada', `/conversations/${general}/messages`, { id: randomUUID(), ...fields });
    expectErrorShape(answer, status, status === 404 ? 'not_found' : 'bad_request');
    expect((await call('ada', `/conversations/${general}/messages?limit=1`)).body.messages[0].seq).toBe(before);
  });

  it('attaches only complete uploads of the conversation, once', async () => {
    const prepared = await post('ada', `/conversations/${direct}/uploads`, { name: 'plan.pdf', mime: 'application/pdf', bytes: 10 });
    expect(prepared.status).toBe(200);
    const { attachment_id, upload_url } = prepared.body;
    const id = randomUUID();
    const early = await post('ada', `/conversations/${direct}/messages`, { id, body: '', attachments: [attachment_id] });
    expectErrorShape(early, 409, 'conflict');
    // The refused send took no seq: the next message follows the last one directly.
    const lastSeq = (await call('ada', `/conversations/${direct}/messages?limit=1`)).body.messages[0].seq;

    expect((await send(testTls().ca, upload_url, { range: 'bytes 0-9/10', body: new Uint8Array(10) })).status).toBeLessThan(300);
    const sent = await post('ada', `/conversations/${direct}/messages`, { id, body: '', attachments: [attachment_id] });
    expect(sent.status).toBe(201);
    expect(sent.body.message.seq).toBe(lastSeq + 1);
    expect(sent.body.message.attachments).toEqual([expect.objectContaining({ id: attachment_id, kind: 'file', name: 'plan.pdf', bytes: 10 })]);

    expectErrorShape(await post('ada', `/conversations/${direct}/messages`, { id: randomUUID(), attachments: [attachment_id] }), 409, 'conflict');
    // Ben cannot send Ada's upload, even in the same conversation.
    expectErrorShape(await post('ben', `/conversations/${direct}/messages`, { id: randomUUID(), attachments: [attachment_id] }), 404, 'not_found');
  });
});

describe('history pages', () => {
  it('pages backwards and forwards with has_more and read marks', async () => {
    const cid = await groupWith(7);
    const seqs = async (query: string) => {
      const body = (await call('cleo', `/conversations/${cid}/messages?${query}`)).body;
      return [body.messages.map((m: any) => m.seq), body.has_more];
    };
    expect(await seqs('limit=3')).toEqual([[5, 6, 7], true]);
    expect(await seqs('limit=3&before_seq=5')).toEqual([[2, 3, 4], true]);
    expect(await seqs('limit=3&before_seq=2')).toEqual([[1], false]);
    expect(await seqs('limit=3&after_seq=0')).toEqual([[1, 2, 3], true]);
    expect(await seqs('limit=3&after_seq=4')).toEqual([[5, 6, 7], false]);
    expect(await seqs('after_seq=7')).toEqual([[], false]);
    const { reads } = (await call('cleo', `/conversations/${cid}/messages`)).body;
    expect(reads).toEqual(expect.arrayContaining([{ user_id: service.people.ada!.id, last_read_seq: 7 }, { user_id: service.people.cleo!.id, last_read_seq: 0 }]));
  });

  it.each(['limit=0', 'limit=101', 'before_seq=3&after_seq=1', 'before_seq=-1', 'after_seq=abc'])('refuses %s', async (query) => {
    expectErrorShape(await call('ada', `/conversations/${general}/messages?${query}`), 400, 'bad_request');
  });
});

describe('sync', () => {
  it('bootstraps, then hands out what changed since the cursor, deletions and edits included', async () => {
    const cid = await groupWith(3);
    const boot = (await call('cleo', `/conversations/${cid}/sync`)).body;
    expect(boot).toMatchObject({ bootstrap: true, messages: [], cursor: expect.any(String) });
    // Bootstrapping pages the history the client does not have yet.
    expect((await call('cleo', `/conversations/${cid}/messages?after_seq=0&limit=100`)).body.messages).toHaveLength(3);

    const fourth = (await sendText('ada', cid, 'fourth')).body.message;
    const first = (await call('ada', `/conversations/${cid}/messages?limit=1&after_seq=0`)).body.messages[0];
    expect((await call('ada', `/messages/${first.id}`, { method: 'DELETE' })).status).toBe(200);
    expect((await call('ada', `/messages/${fourth.id}`, { method: 'PATCH', body: { body: 'fourth, edited' } })).status).toBe(200);

    const delta = (await call('cleo', `/conversations/${cid}/sync?cursor=${encodeURIComponent(boot.cursor)}`)).body;
    expect(delta.bootstrap).toBe(false);
    expect(delta.has_more).toBe(false);
    expect(delta.messages.map((m: any) => [m.seq, m.body, m.deleted_at !== null])).toEqual([
      [1, '', true],
      [4, 'fourth, edited', false],
    ]);
    const quiet = (await call('cleo', `/conversations/${cid}/sync?cursor=${encodeURIComponent(delta.cursor)}`)).body;
    expect(quiet).toMatchObject({ bootstrap: false, messages: [], has_more: false, cursor: delta.cursor });

    // A cursor of another conversation, or a made-up one, makes the client start over.
    const otherCursor = (await call('ada', `/conversations/${general}/sync`)).body.cursor;
    expectErrorShape(await call('cleo', `/conversations/${cid}/sync?cursor=${encodeURIComponent(otherCursor)}`), 400, 'bad_request');
    expectErrorShape(await call('cleo', `/conversations/${cid}/sync?cursor=not-a-cursor`), 400, 'bad_request');
  });

  it('pages a delta of more than one hundred changes', async () => {
    const cid = await groupWith(0);
    const { cursor } = (await call('cleo', `/conversations/${cid}/sync`)).body;
    for (let i = 0; i < 101; i++) await sendText('ada', cid, `m${i}`);
    const first = (await call('cleo', `/conversations/${cid}/sync?cursor=${encodeURIComponent(cursor)}`)).body;
    expect([first.messages.length, first.has_more]).toEqual([100, true]);
    const second = (await call('cleo', `/conversations/${cid}/sync?cursor=${encodeURIComponent(first.cursor)}`)).body;
    expect(second.messages.map((m: any) => m.seq)).toEqual([101]);
    expect(second.has_more).toBe(false);
  });
});

describe('delivery and read marks', () => {
  it('move forward only, never past the last message, and show in receipts and unread counts', async () => {
    const cid = await groupWith(2);
    const [one, two] = (await call('ada', `/conversations/${cid}/messages`)).body.messages.map((m: any) => m.id);
    const receipts = async () => (await call('ada', `/conversations/${cid}/receipts?ids=${one},${two}`)).body.messages;
    const cleo = service.people.cleo!.id;
    expect(await receipts()).toEqual([
      { id: one, delivered_to: [], read_by: [] },
      { id: two, delivered_to: [], read_by: [] },
    ]);

    expect((await post('cleo', `/conversations/${cid}/delivered`, { seq: 1 })).body).toEqual({ delivered_seq: 1 });
    expect((await receipts())[0]).toEqual({ id: one, delivered_to: [cleo], read_by: [] });

    expect((await post('cleo', `/conversations/${cid}/read`, { seq: 999 })).body).toEqual({ last_read_seq: 2 });
    expect((await post('cleo', `/conversations/${cid}/read`, { seq: 1 })).body).toEqual({ last_read_seq: 2 });
    expect(await receipts()).toEqual([
      { id: one, delivered_to: [cleo], read_by: [cleo] },
      { id: two, delivered_to: [cleo], read_by: [cleo] },
    ]);
    expect((await call('ada', `/conversations/${cid}/messages`)).body.reads).toContainEqual({ user_id: cleo, last_read_seq: 2 });

    expectErrorShape(await post('cleo', `/conversations/${cid}/read`, { seq: -1 }), 400, 'bad_request');
    expectErrorShape(await post('cleo', `/conversations/${cid}/read`, { seq: '2' }), 400, 'bad_request');
    expectErrorShape(await call('ada', `/conversations/${cid}/receipts?ids=${one},nope`), 400, 'bad_request');
  });

  it('reading lowers the workspace unread count', async () => {
    await sendText('ben', direct, 'Are you free now?');
    const before = await unread('ada');
    const { messages } = (await call('ada', `/conversations/${direct}/messages?limit=1`)).body;
    await post('ada', `/conversations/${direct}/read`, { seq: messages[0].seq });
    expect(await unread('ada')).toBeLessThan(before);
    const record = (await call('ada', `/conversations/${direct}`)).body.conversation;
    expect(record).toMatchObject({ kind: 'direct', name: 'Ben Okafor', unread_count: 0 });
  });
});

describe('deleting', () => {
  it('lets only the author delete; the text and files are gone and unread counts follow', async () => {
    const sent = (await sendText('ben', general, 'Oops, wrong chat.')).body.message;
    const before = await unread('ada');
    expectErrorShape(await call('ada', `/messages/${sent.id}`, { method: 'DELETE' }), 403, 'forbidden');
    expectErrorShape(await call('fay', `/messages/${sent.id}`, { method: 'DELETE' }), 404, 'not_found');
    const deleted = await call('ben', `/messages/${sent.id}`, { method: 'DELETE' });
    expect(deleted.body.message).toMatchObject({ id: sent.id, seq: sent.seq, body: '', attachments: [], deleted_at: expect.any(String) });
    expect(await unread('ada')).toBe(before - 1);
    const again = await call('ben', `/messages/${sent.id}`, { method: 'DELETE' });
    expect(again.body.message.deleted_at).toBe(deleted.body.message.deleted_at);
  });
});

describe('access', () => {
  const someone = seedId('message:northwind:general:1');
  it.each([
    ['a member of another workspace', 'fay', general],
    ['a Space-only member outside the main area', 'eli', general],
    ['a workspace member who is not in the direct chat', 'cleo', direct],
  ])('refuses %s with 404 on every conversation route', async (_name, who, cid) => {
    const answers = await Promise.all([
      call(who, `/conversations/${cid}`),
      call(who, `/conversations/${cid}/messages`),
      call(who, `/conversations/${cid}/sync`),
      call(who, `/conversations/${cid}/receipts?ids=${someone}`),
      post(who, `/conversations/${cid}/messages`, { id: randomUUID(), body: 'hello' }),
      post(who, `/conversations/${cid}/read`, { seq: 1 }),
      post(who, `/conversations/${cid}/delivered`, { seq: 1 }),
    ]);
    for (const answer of answers) expectErrorShape(answer, 404, 'not_found');
    expect(JSON.stringify(answers.map((a) => a.body))).not.toMatch(/Northwind|General/);
  });
});

describe('conversation lists', () => {
  const names = (answer: any) => answer.body.conversations.map((c: any) => c.name).sort();

  it('lists what the member is in, per area', async () => {
    const all = await call('ada', '/projects/a1b2c3d4/conversations?scope=all&section=chats');
    expect(names(all)).toEqual(expect.arrayContaining(['Ben Okafor', 'Design', 'General', 'Website']));
    expect(all.body.conversations.find((c: any) => c.name === 'General')).toMatchObject({ kind: 'project', project_short_id: 'a1b2c3d4', space_id: null });
    expect(names(await call('ada', '/projects/a1b2c3d4/conversations?scope=main'))).not.toContain('Design');

    const design = seedId('space:northwind:design');
    expect(names(await call('eli', `/projects/a1b2c3d4/conversations?scope=${design}`))).toEqual(['Design']);
    expect(names(await call('eli', '/projects/a1b2c3d4/conversations?scope=all'))).toEqual(['Design']);
    expectErrorShape(await call('eli', '/projects/a1b2c3d4/conversations?scope=main'), 403, 'forbidden');
    expectErrorShape(await call('fay', '/projects/a1b2c3d4/conversations'), 404, 'not_found');
  });

  it('makes one direct chat per pair and keeps chats inside their area', async () => {
    const cleo = service.people.cleo!.id;
    const first = await post('ada', '/projects/a1b2c3d4/conversations', { kind: 'direct', member_ids: [cleo] });
    expect(first.status).toBe(201);
    const second = await post('cleo', '/projects/a1b2c3d4/conversations', { kind: 'direct', member_ids: [service.people.ada!.id] });
    expect([second.status, second.body.conversation.id]).toEqual([200, first.body.conversation.id]);
    // Fay is not in the workspace; Eli cannot see the main area.
    for (const person of ['fay', 'eli']) {
      expectErrorShape(await post('ada', '/projects/a1b2c3d4/conversations', { kind: 'group', name: 'x', member_ids: [service.people[person]!.id] }), 400, 'bad_request');
    }
  });
});
