// @vitest-environment jsdom
// The diagnostic trail: its limits, how paths are named, which screen an address is, and which
// events a feedback report made on a screen carries.
import { describe, expect, it } from 'vitest';
import { elapsedMs, operationOf } from './callDiagnostics';
import { innermostVisibleSpace, screenContextOf, type ScreenContext } from './screenContext';
import { DiagnosticTrail } from './trail';

const TASK = '3f2504e0-4f89-11d3-9a0c-0305e82c3301';
const SPACE = 'a8098c1a-f86e-11da-bd1a-00112444be1e';
const OTHER = '6fa459ea-ee8a-3ca4-894e-db77e160355e';

const at = (surface: string, extra: Partial<ScreenContext> = {}): ScreenContext => ({
  surface,
  workspace_ref: null,
  space_id: null,
  object_id: null,
  ...extra,
});

describe('operation names', () => {
  it.each([
    ['POST', '/feedback/reviewers/abc/draft', 'bot_draft', 'review'],
    ['POST', '/conversations/c1/messages', 'chat_send', 'api'],
    ['GET', '/conversations/c1/messages?limit=50&before_seq=9', 'chat_load', 'api'],
    ['GET', '/projects/1a2b3c4d/tasks?scope=all', 'task_load', 'api'],
    ['PATCH', '/projects/1a2b3c4d/tasks/t1', 'task_save', 'api'],
    ['GET', '/projects/1a2b3c4d/taskset', 'api_request', 'api'],
    ['POST', '/projects/p/files/uploads?scope=main', 'file_prepare', 'api'],
    ['POST', '/projects/p/files/a1/finish?folder=f', 'file_finalize', 'api'],
    ['POST', '/personal/file/a1/finish', 'file_finalize', 'api'],
    ['POST', '/uploads/a1/finish', 'file_finalize', 'api'],
    ['GET', '/me', 'api_request', 'api'],
  ])('%s %s → %s', (method, path, operation, source) => expect(operationOf(path, method)).toEqual({ operation, source }));

  it('clamp elapsed time to whole milliseconds within an hour', () => {
    expect([elapsedMs(100, 112.6), elapsedMs(500, 100), elapsedMs(0, 7_200_000), elapsedMs(0, NaN)]).toEqual([13, 0, 3_600_000, 0]);
  });
});

describe('screen context of an address', () => {
  it.each([
    ['/p/1A2B3C4D-team/chat/' + TASK.toUpperCase(), '', at('chat', { workspace_ref: '1a2b3c4d', object_id: TASK })],
    ['/p/1a2b3c4d/chat/not-a-uuid', '', at('chat', { workspace_ref: '1a2b3c4d' })],
    ['/p/1a2b3c4d/tasks', `?task=${TASK}&scope=${SPACE}`, at('task', { workspace_ref: '1a2b3c4d', space_id: SPACE, object_id: TASK })],
    ['/p/1a2b3c4d/tasks', '?scope=main', at('tasks', { workspace_ref: '1a2b3c4d' })],
    ['/p/1a2b3c4d/files', `?folder=${OTHER}`, at('files', { workspace_ref: '1a2b3c4d', object_id: OTHER })],
    ['/p/1a2b3c4d/meetings', '', at('meetings', { workspace_ref: '1a2b3c4d' })],
    [`/p/1a2b3c4d/meetings/${TASK}`, '', at('meeting', { workspace_ref: '1a2b3c4d', object_id: TASK })],
    [`/p/1a2b3c4d/board/${TASK}`, '', at('whiteboard', { workspace_ref: '1a2b3c4d', object_id: TASK })],
    ['/p/1a2b3c4d/time', '', at('time', { workspace_ref: '1a2b3c4d' })],
    ['/p/1a2b3c4d/agents/new', '', at('settings', { workspace_ref: '1a2b3c4d' })],
    ['/p/1a2b3c4d/setup', '', at('settings', { workspace_ref: '1a2b3c4d' })],
    ['/p/1a2b3c4d/home', '', at('workspace', { workspace_ref: '1a2b3c4d' })],
    ['/p/team-name/home', '', at('workspace')],
    ['/tasks', '', at('my_tasks')],
    ['/tasks', `?task=${TASK}`, at('task', { object_id: TASK })],
    ['/files', '', at('my_files')],
    [`/feedback/${TASK}`, '', at('feedback')],
    ['/keys', '', at('settings')],
    ['/account', '', at('settings')],
    ['/discover', '', at('other')],
  ])('%s%s', (path, search, expected) => expect(screenContextOf(path, search)).toEqual(expected));

  it('take the Space from the innermost visible element, before the scope query', () => {
    document.body.innerHTML = `
      <div data-feedback-space="${OTHER}">
        <section data-feedback-space="${SPACE.toUpperCase()}"><p>open</p></section>
        <section hidden><div data-feedback-space="${TASK}"></div></section>
        <section style="display: none"><div><div data-feedback-space="${TASK}"></div></div></section>
      </div>`;
    const space = innermostVisibleSpace(document);
    expect(space).toBe(SPACE);
    expect(screenContextOf('/p/1a2b3c4d/chat', `?scope=${OTHER}`, space).space_id).toBe(SPACE);
    document.body.innerHTML = '<div data-feedback-space="main"></div>';
    expect(screenContextOf('/p/1a2b3c4d/chat', `?scope=${OTHER}`, innermostVisibleSpace(document)).space_id).toBe(OTHER);
  });
});

describe('the trail', () => {
  const event = (operation: string) => ({ source: 'api', operation, outcome: 'failed' });

  it('keep at most 60 entries, none older than 15 minutes and none of another user', () => {
    let now = 1_000_000;
    const trail = new DiagnosticTrail(() => now);
    for (let i = 0; i < 70; i += 1) trail.add('ada', at('chat'), event(`op${i}`));
    expect(trail.entries()).toHaveLength(60);
    expect(trail.entries()[0]?.event.operation).toBe('op10');
    expect(trail.entries()[59]?.event).toMatchObject({ operation: 'op69', at: new Date(1_000_000).toISOString() });

    now += 900_000;
    trail.add('ada', at('chat'), event('edge'));
    expect(trail.entries()).toHaveLength(60);
    now += 1;
    trail.add('ada', at('chat'), event('later'));
    expect(trail.entries().map((e) => e.event.operation)).toEqual(['edge', 'later']);

    trail.add('bob', at('chat'), event('bob'));
    expect(trail.entries().map((e) => e.uid)).toEqual(['bob']);
  });

  it('give a report the last 10 events of its screen since it started, within 15 minutes', () => {
    let now = 0;
    const trail = new DiagnosticTrail(() => now);
    const chat = at('chat', { workspace_ref: '1a2b3c4d', object_id: TASK });
    trail.add('ada', chat, event('too-old'));
    now = 100_000;
    for (let i = 0; i < 12; i += 1) trail.add('ada', chat, event(`chat${i}`));
    trail.add('ada', at('chat', { workspace_ref: '1a2b3c4d', object_id: OTHER }), event('other-conversation'));
    trail.add('ada', at('chat', { workspace_ref: '1a2b3c4d', space_id: SPACE }), event('other-space'));
    trail.add('ada', at('chat', { workspace_ref: '99999999' }), event('other-workspace'));
    trail.add('ada', at('chat', { workspace_ref: '1a2b3c4d' }), event('whole-chat'));
    now = 950_000;

    const picked = trail.eventsForReport({ uid: 'ada', screen: chat }).map((e) => e.operation);
    expect(picked).toEqual([...Array.from({ length: 9 }, (_, i) => `chat${i + 3}`), 'whole-chat']);
    expect(trail.eventsForReport({ uid: 'ada', screen: chat, since: 100_001 })).toEqual([]);
    expect(trail.eventsForReport({ uid: 'bob', screen: chat })).toEqual([]);
  });

  it.each([
    [at('files', { workspace_ref: 'a' }), at('file', { workspace_ref: 'a' }), true],
    [at('task', { object_id: TASK }), at('tasks'), true],
    [at('task', { object_id: TASK }), at('task', { object_id: OTHER }), false],
    [at('chat'), at('tasks'), false],
    [at('meetings'), at('meeting'), false],
  ])('match a report on %j with an event on %j: %s', (recorded, current, matches) => {
    const trail = new DiagnosticTrail(() => 0);
    trail.add('ada', recorded, event('x'));
    expect(trail.eventsForReport({ uid: 'ada', screen: current })).toHaveLength(matches ? 1 : 0);
  });
});
