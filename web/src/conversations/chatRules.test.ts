// The chat screens' rules: reading the chat list answer, the message list's rows and read
// marks, who is typing, agents' replies being written, and what the composer may send.
import { describe, expect, it } from 'vitest';
import type { Message } from '../stores';
import type { AttachmentItem } from '../service/attachments/attachmentQueue';
import { applyStreamEvent, withoutAuthor, type StreamMap } from './agentStreams';
import { chatsOf, directPeer, lastLine, sectionsOf } from './chatRecords';
import { checkSend, MAX_MESSAGE_CHARS, REMOVE_FAILED_UPLOADS, tooLongSentence, WAIT_FOR_UPLOADS } from './composerRules';
import { chatTimeLabel, messageRows, RUN_GAP_MS, timeLabel, type MessageRow } from './messageLayout';
import { readersAt } from './readers';
import { POSTED_GRACE_MS, TYPING_SHOWN_MS, TypingTracker, typingLine } from './typing';
import { listReloadsOn } from './useChatList';

const ME = 'u-me';
const PENDING = Number.MAX_SAFE_INTEGER;

const rowText = (r: MessageRow): string =>
  r.kind === 'day' ? `day:${r.label}` : r.kind === 'gap' ? `gap:${r.before}` : `${r.message.seq}${r.startsRun ? '*' : ''}`;

function msg(seq: number, author: string, at: string, extra: Partial<Message> = {}): Message {
  return { id: `m${seq}-${at}`, seq, conversation_id: 'c1', author_id: author, author_name: author, body: `text ${seq}`, created_at: at, ...extra };
}

describe('chat list answer', () => {
  const answer = {
    conversations: [
      { id: 'd1', kind: 'direct', name: 'Ben', project_id: 'w1', members: [{ id: ME, name: 'Me' }, { id: 'u-ben', name: 'Ben Okafor' }], unread_count: 2 },
      { id: 't1', kind: 'project', name: 'General', project_id: 'w1', members: [], unread_count: -3, last_message: msg(4, 'u-ben', '2024-01-01T10:00:00Z') },
      { id: 'g1', kind: 'group', name: '  ', project_id: 'w1', members: 'nobody', unread_count: 'x' },
      { id: 'bad', kind: 'channel', name: 'Unknown kind' },
      { kind: 'group', name: 'No id' },
      'not a record',
    ],
  };

  it('keeps well-formed chats, sorts them into sections and cleans their fields', () => {
    const chats = chatsOf(answer);
    expect(chats.map((c) => c.id)).toEqual(['d1', 't1', 'g1']);
    const sections = sectionsOf(chats);
    expect([sections.team, sections.groups, sections.direct].map((s) => s.map((c) => c.id))).toEqual([['t1'], ['g1'], ['d1']]);
    expect(chats.map((c) => c.unread_count)).toEqual([2, 0, 0]);
    expect(chats[2]!.name).toBe('Untitled chat');
    expect(chats[2]!.members).toEqual([]);
    expect(directPeer(chats[0]!, ME)?.name).toBe('Ben Okafor');
    expect(directPeer(chats[1]!, ME)).toBeNull();
  });

  it.each([undefined, null, {}, { conversations: 'x' }, []])('reads %j as no chats', (value) => {
    expect(chatsOf(value)).toEqual([]);
  });

  it.each([
    ['project', msg(1, 'u-ben', 't', { author_name: 'Ben Okafor', body: 'Hi\n there' }), 'Ben: Hi there'],
    ['project', msg(1, ME, 't', { body: 'Mine' }), 'You: Mine'],
    ['direct', msg(1, 'u-ben', 't', { body: 'Hey' }), 'Hey'],
    ['group', msg(1, 'u-ben', 't', { author_name: 'Ben', body: '', attachments: [{ id: 'a' }] }), 'Ben: Sent a file'],
    ['group', msg(1, 'u-ben', 't', { deleted_at: 'x' }), 'Message deleted'],
    ['group', null, 'No messages yet'],
  ] as const)('the last line of a %s chat', (kind, last, line) => {
    const chat = chatsOf({ conversations: [{ id: 'c', kind, name: 'C', last_message: last }] })[0]!;
    expect(lastLine(chat, ME)).toBe(line);
  });

  it.each([
    [{ type: 'message.created' }, true],
    [{ type: 'conversation.members' }, true],
    [{ type: 'connected' }, true],
    [{ type: 'read.updated', user_id: ME }, true],
    [{ type: 'read.updated', user_id: 'u-ben' }, false],
    [{ type: 'typing' }, false],
    [{ type: 'presence' }, false],
  ])('reloads on %j: %s', (event, reloads) => {
    expect(listReloadsOn(event, ME)).toBe(reloads);
  });
});

describe('message rows', () => {
  it('puts a separator where the local day changes and names the author where a run begins', () => {
    const day1 = new Date(2024, 2, 4, 9, 0).getTime();
    const day2 = new Date(2024, 2, 5, 9, 0).getTime();
    const iso = (t: number) => new Date(t).toISOString();
    const messages = [
      msg(1, 'a', iso(day1)),
      msg(2, 'a', iso(day1 + 60_000)), // same author, a minute later: same run
      msg(3, 'a', iso(day1 + 60_000 + RUN_GAP_MS + 1)), // long pause: new run
      msg(4, 'b', iso(day1 + 2 * RUN_GAP_MS)), // another author
      msg(5, 'b', iso(day1 + 2 * RUN_GAP_MS + 1), { reply_to: 'm1' }), // a reply stands on its own
      msg(6, 'b', iso(day2)), // next day
    ];
    const rows = messageRows(messages, day2 + 3_600_000);
    expect(rows.map(rowText)).toEqual([
      'day:Yesterday',
      '1*',
      '2',
      '3*',
      '4*',
      '5*',
      'day:Today',
      '6*',
    ]);
  });

  it('marks missing history above the message it precedes, ahead of that message’s day, and starts a new run there', () => {
    const day1 = new Date(2024, 2, 4, 9, 0).getTime();
    const iso = (t: number) => new Date(t).toISOString();
    const messages = [msg(1, 'a', iso(day1)), msg(40, 'a', iso(day1 + 60_000)), msg(90, 'a', iso(day1 + 86_400_000))];
    expect(messageRows(messages, day1 + 86_400_000, new Set([40, 90])).map(rowText)).toEqual(['day:Yesterday', '1*', 'gap:40', '40*', 'gap:90', 'day:Today', '90*']);
  });

  it("labels a chat's last message by how long ago it was, agreeing with the message's own time today", () => {
    const now = new Date(2024, 2, 14, 15, 0).getTime();
    const at = (days: number, hour = 9) => new Date(2024, 2, 14 - days, hour, 5).toISOString();
    expect(chatTimeLabel(at(0), now)).toBe(timeLabel(at(0)));
    expect(chatTimeLabel(at(1, 23), now)).toBe('Yesterday');
    expect(chatTimeLabel(at(3), now)).toBe(new Date(at(3)).toLocaleDateString(undefined, { weekday: 'short' }));
    expect(chatTimeLabel(at(30), now)).toContain('13');
    expect(chatTimeLabel(new Date(2022, 5, 1).toISOString(), now)).toContain('2022');
    expect(chatTimeLabel('not a time', now)).toBe('');
  });

  it('places each other member under the last message they read, never past a pending one', () => {
    const messages = [msg(1, 'a', 't1'), msg(2, 'b', 't2'), msg(5, 'a', 't3'), msg(PENDING, ME, 't4', { status: 'failed' })];
    const reads = [
      { user_id: 'u-ben', last_read_seq: 2 },
      { user_id: 'u-cleo', last_read_seq: 4 },
      { user_id: 'u-dev', last_read_seq: 99 },
      { user_id: 'u-eli', last_read_seq: 0 },
      { user_id: ME, last_read_seq: 5 },
    ];
    const placed = readersAt(messages, reads, ME);
    expect(Object.fromEntries(placed)).toEqual({ [messages[1]!.id]: ['u-ben', 'u-cleo'], [messages[2]!.id]: ['u-dev'] });
  });
});

describe('typing', () => {
  it('shows a typist for 5 seconds, not right after they posted, and ends when their message arrives', () => {
    const tracker = new TypingTracker(ME);
    expect(tracker.typing({ user_id: ME, name: 'Me' }, 0)).toBe(false);
    expect(tracker.typing({ user_id: 'u-ben', name: 'Ben Okafor' }, 0)).toBe(true);
    expect(typingLine(tracker.list())).toBe('Ben is typing…');
    expect(tracker.sweep(TYPING_SHOWN_MS - 1)).toBe(false);
    expect(tracker.sweep(TYPING_SHOWN_MS)).toBe(true);
    expect(tracker.list()).toEqual([]);

    tracker.typing({ user_id: 'u-ben', name: 'Ben Okafor' }, 10_000);
    expect(tracker.posted('u-ben', 10_100)).toBe(true);
    expect(tracker.typing({ user_id: 'u-ben', name: 'Ben Okafor' }, 10_100 + POSTED_GRACE_MS - 1)).toBe(false);
    expect(tracker.typing({ user_id: 'u-ben', name: 'Ben Okafor' }, 10_100 + POSTED_GRACE_MS)).toBe(true);
  });

  it.each([
    [[], ''],
    [[{ name: 'Ben Okafor', doing: 'searching the files' }], 'Ben is searching the files…'],
    [[{ name: 'Ben Okafor', doing: null }, { name: 'Cleo Marsh', doing: null }], 'Ben and Cleo are typing…'],
    [[{ name: 'A', doing: null }, { name: 'B', doing: null }, { name: 'C', doing: null }], 'Several people are typing…'],
  ])('%j reads "%s"', (typists, line) => {
    expect(typingLine(typists.map((t, i) => ({ ...t, userId: `u${i}`, until: 1 })))).toBe(line);
  });
});

describe('agent streams', () => {
  it('continues, restarts on clear, takes steps, and goes on end or when the real message comes', () => {
    let streams: StreamMap = new Map();
    const ev = (type: string, fields: Record<string, unknown>) => ({ type, conversation_id: 'c1', stream_id: 's1', author_id: 'agent-1', author_name: 'Helper', ...fields });
    streams = applyStreamEvent(streams, ev('message.stream', { text: 'Hel' }));
    streams = applyStreamEvent(streams, ev('message.stream', { text: 'lo' }));
    expect(streams.get('s1')).toMatchObject({ text: 'Hello', authorName: 'Helper' });
    streams = applyStreamEvent(streams, ev('message.steps', { steps: ['Reading', { label: 'Writing' }, 3] }));
    streams = applyStreamEvent(streams, ev('message.stream', { text: 'Hi', clear: true }));
    expect(streams.get('s1')).toMatchObject({ text: 'Hi', steps: ['Reading', 'Writing'] });
    expect(applyStreamEvent(streams, { type: 'message.stream', text: 'no stream id' })).toBe(streams);
    expect(applyStreamEvent(streams, ev('message.stream_ended', {})).size).toBe(0);
    expect(withoutAuthor(streams, 'agent-1').size).toBe(0);
    expect(withoutAuthor(streams, 'someone-else')).toBe(streams);
  });
});

describe('what the composer sends', () => {
  const file = (name: string, type = 'image/png') => Object.assign(new Blob(['x'], { type }), { name, lastModified: 0 }) as File;
  const item = (state: AttachmentItem<File>['state'], attachmentId: string | null, f = file('a.png')): AttachmentItem<File> => ({
    key: `k-${attachmentId}`,
    file: f,
    state,
    sent: 0,
    preview: null,
    attachmentId,
    error: null,
  });

  it.each([
    ['   ', [], { ok: false, reason: null }],
    ['hi', [item('uploading', null)], { ok: false, reason: WAIT_FOR_UPLOADS }],
    ['hi', [item('done', 'a1'), item('error', null)], { ok: false, reason: REMOVE_FAILED_UPLOADS }],
  ])('refuses %j with %j', (text, items, outcome) => {
    expect(checkSend(text, items)).toEqual(outcome);
  });

  it.each([
    ['exactly the limit', 'x'.repeat(MAX_MESSAGE_CHARS), true],
    ['the limit in characters that take two code units each', '😀'.repeat(MAX_MESSAGE_CHARS), true],
    ['the limit with blanks around it, which are not sent', `  ${'x'.repeat(MAX_MESSAGE_CHARS)}\n`, true],
    ['one character over', 'x'.repeat(MAX_MESSAGE_CHARS + 1), false],
  ])('takes a body of %s only within the limit the service accepts', (_what, text, ok) => {
    const result = checkSend(text, []);
    expect(result.ok).toBe(ok);
    if (!ok) expect(result).toEqual({ ok: false, reason: tooLongSentence(MAX_MESSAGE_CHARS + 1) });
  });

  it('says how long a message may be in a plain sentence', () => {
    expect(tooLongSentence(20_345)).toBe('This message is 20,345 characters long. A message can have at most 20,000: shorten it or send it in parts.');
  });

  it('sends the trimmed text and the uploaded files as attachment records', () => {
    const result = checkSend('  hello \n', [item('done', 'a1'), item('done', 'a2', file('notes.txt', ''))]);
    expect(result).toEqual({
      ok: true,
      body: 'hello',
      attachments: [
        { id: 'a1', kind: 'image', name: 'a.png', mime: 'image/png', bytes: 1, url: null, thumb_url: null },
        { id: 'a2', kind: 'file', name: 'notes.txt', mime: 'application/octet-stream', bytes: 1, url: null, thumb_url: null },
      ],
    });
  });
});
