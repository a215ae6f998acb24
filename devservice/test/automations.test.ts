import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';
import { EventClient } from './socketClient.js';

let service: TestService;
const tokens: Record<string, string> = {};
const clients: EventClient[] = [];
const made: string[] = [];

beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'ben', 'cleo', 'eli', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterEach(async () => {
  for (const client of clients.splice(0)) client.close();
  // Rules are the workspace's: each test leaves none behind for the next.
  for (const id of made.splice(0)) await call('ada', `/automations/${id}`, { method: 'DELETE' });
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const call = (who: string, path: string, options: Parameters<typeof api>[2] = {}) => api(service.origin, path, { token: tokens[who], ...options });
const listen = async (who: string) => {
  const client = await EventClient.open(service.origin, tokens[who]!);
  clients.push(client);
  return client;
};

/** Reads the words into a rule and switches it on, as the client does. */
async function switchOn(text: string, who = 'ada') {
  const read = await call(who, '/projects/a1b2c3d4/automations/read', { body: { text } });
  expect(read.status, JSON.stringify(read.body)).toBe(200);
  expect(read.body.note).toMatch(/stand-in reader/);
  const saved = await call(who, '/projects/a1b2c3d4/automations', { body: { text, rule: read.body.rule } });
  expect(saved.status, JSON.stringify(saved.body)).toBe(201);
  made.push(saved.body.automation.id);
  return saved.body.automation;
}
async function createTask(title: string, extra: Record<string, unknown> = {}) {
  const answer = await call('ada', '/projects/a1b2c3d4/tasks', { body: { title, ...extra } });
  expect(answer.status).toBe(201);
  return answer.body.task;
}
const taskNow = async (id: string) => (await call('ada', `/tasks/${id}`)).body.task;

describe('automations', () => {
  it('runs a rule on a new task: gives it away and comments, and everyone who can see it hears', async () => {
    await switchOn('When a task is made, give it to Ben, then comment "Picked up by the triage rule."');
    const ben = await listen('ben');
    const task = await createTask('Triage me');
    expect((await taskNow(task.id)).assignee_id).toBe(service.people.ben!.id);
    expect((await call('ada', `/tasks/${task.id}/comments`)).body.comments).toEqual([
      expect.objectContaining({ author_id: null, body: 'Picked up by the triage rule.' }),
    ]);
    const heard = await ben.settled('task.');
    expect(heard.map((e) => e.type)).toEqual(['task.changed', 'task.changed', 'task.comment']);
    expect(heard[1]!.task.assignee_id).toBe(service.people.ben!.id);
  });

  it('runs on a move to a stage, and tells only a person who can see the task', async () => {
    const stages = (await call('ada', '/projects/a1b2c3d4/tasks')).body.stages;
    const doing = stages.find((s: any) => s.name === 'Doing').id;
    await switchOn('When a task moves to Doing, set the priority to urgent, then tell Ben, then tell Eli');
    const [ben, eli] = [await listen('ben'), await listen('eli')];
    const task = await createTask('Moving on');
    await call('ada', `/tasks/${task.id}/move`, { body: { stage_id: doing } });
    expect((await taskNow(task.id)).priority).toBe('urgent');
    expect(await ben.settled('notification.')).toEqual([expect.objectContaining({ title: 'Moving on', kind: 'task', url: `/p/a1b2c3d4/tasks?task=${task.id}` })]);
    // Eli is only in the Design Space and never sees this task, so is never told of it.
    expect(await eli.settled('notification.', 'task.')).toEqual([]);
  });

  it('does not let one rule set off another, and a stopped rule does nothing', async () => {
    const stages = (await call('ada', '/projects/a1b2c3d4/tasks')).body.stages;
    await switchOn('When a task is made, move it to Doing');
    const chained = await switchOn('When a task moves to Doing, comment "should not appear"');
    const task = await createTask('No chains');
    expect((await taskNow(task.id)).stage_id).toBe(stages.find((s: any) => s.name === 'Doing').id);
    expect((await call('ada', `/tasks/${task.id}/comments`)).body.comments).toEqual([]);

    await call('ada', `/automations/${chained.id}`, { method: 'PATCH', body: { active: false } });
    const moved = await createTask('Stopped rule');
    await call('ada', `/tasks/${moved.id}/move`, { body: { stage_id: stages[0].id } });
    await call('ada', `/tasks/${moved.id}/move`, { body: { stage_id: stages.find((s: any) => s.name === 'Doing').id } });
    expect((await call('ada', `/tasks/${moved.id}/comments`)).body.comments).toEqual([]);
  });

  it('refuses a sentence it cannot read with a plain answer', async () => {
    const read = await call('ada', '/projects/a1b2c3d4/automations/read', { body: { text: 'Please be helpful with my tasks' } });
    expectErrorShape(read, 400, 'bad_request');
    expect(read.body.message).toMatch(/^This stand-in reader knows only a few phrasings and could not read "Please be helpful with my tasks"\./);
    const unknownStage = await call('ada', '/projects/a1b2c3d4/automations/read', { body: { text: 'When a task moves to Shipping, tell Ben' } });
    expect(unknownStage.body.message).toMatch(/"Shipping".*To do, Doing, Done/);
  });

  it('lets only the maker or an owner change or remove a rule', async () => {
    const cleos = await switchOn('When a task is done, tell me', 'cleo');
    const adas = await switchOn('When a task is done, tell me');
    const changeOther = await call('cleo', `/automations/${adas.id}`, { method: 'PATCH', body: { active: false } });
    expectErrorShape(changeOther, 403, 'forbidden');
    expect(changeOther.body.message).toBe('Only whoever made it, or an owner, can change it.');
    expect((await call('cleo', `/automations/${adas.id}`, { method: 'DELETE' })).body.message).toBe('Only whoever made it, or an owner, can remove it.');
    expect((await call('ada', `/automations/${cleos.id}`, { method: 'PATCH', body: { active: false } })).body.automation.active).toBe(false);
    const listed = (await call('cleo', '/projects/a1b2c3d4/automations')).body.automations.filter((a: any) => [cleos.id, adas.id].includes(a.id));
    expect(listed.map((a: any) => [a.text, a.can_change, a.active])).toEqual([['When a task is done, tell me', true, false], ['When a task is done, tell me', false, true]]);
    expectErrorShape(await call('gus', `/automations/${adas.id}`, { method: 'DELETE' }), 404, 'not_found');
  });

  it.each([
    ['a stage of another workspace', { when: { kind: 'moved_to', stage_id: seedId('stage:elsewhere') }, then: [{ kind: 'priority', value: 'high' }] }],
    ['someone outside the workspace', { when: { kind: 'done' }, then: [{ kind: 'notify', user_id: seedId('user:gus') }] }],
    ['an action it does not know', { when: { kind: 'done' }, then: [{ kind: 'explode' }] }],
    ['no actions', { when: { kind: 'done' }, then: [] }],
    ['a trigger it does not know', { when: { kind: 'sometimes' }, then: [{ kind: 'priority', value: 'low' }] }],
  ])('refuses to save a rule with %s', async (_name, rule) => {
    expectErrorShape(await call('ada', '/projects/a1b2c3d4/automations', { body: { text: 'x', rule } }), 400, 'bad_request');
  });
});
