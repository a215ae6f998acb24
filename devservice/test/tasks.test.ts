import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';
import { EventClient } from './socketClient.js';

let service: TestService;
const tokens: Record<string, string> = {};
const design = seedId('space:northwind:design');
const launch = seedId('space:northwind:launch');
const release = seedId('label:northwind:release');

beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'ben', 'eli', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const call = (who: string, path: string, options: Parameters<typeof api>[2] = {}) => api(service.origin, path, { token: tokens[who], ...options });
const list = async (who: string, scope = 'all') => (await call(who, `/projects/a1b2c3d4/tasks?scope=${scope}`)).body;
const stages = async () => (await list('ada')).stages as { id: string; name: string; is_done: boolean }[];

async function create(fields: Record<string, unknown>, who = 'ada') {
  const answer = await call(who, '/projects/a1b2c3d4/tasks?scope=all', { body: fields });
  expect(answer.status, JSON.stringify(answer.body)).toBe(201);
  return answer.body.task;
}

describe('task lists', () => {
  it('answers a scope with its stages, labels, people and Spaces, limited to what the member may see', async () => {
    const all = await list('ada');
    expect(all.stages.map((s: any) => [s.name, s.is_done])).toEqual([['To do', false], ['Doing', false], ['Done', true]]);
    expect(all.labels.map((l: any) => l.name)).toEqual(['bug', 'copy', 'release']);
    expect(all.sub_projects.map((s: any) => s.name)).toEqual(['Design', 'Launch']);
    const brief = all.tasks.find((t: any) => t.title === 'Write the launch brief');
    expect(brief).toMatchObject({ number: 1, priority: 'high', labels: [release], sub_project_id: null, parent_id: null });
    expect(all.tasks.filter((t: any) => t.parent_id === brief.id)).toHaveLength(2);

    const main = await list('ada', 'main');
    expect(main.tasks.every((t: any) => t.sub_project_id === null)).toBe(true);
    const inDesign = await list('ada', design);
    expect(inDesign.tasks.map((t: any) => t.title).sort()).toEqual(['Final logo files', 'Try the landing page in dark mode']);

    // Eli belongs only to the Design Space: "all" is that Space, the main area is closed.
    expect((await list('eli')).tasks.map((t: any) => t.sub_project_id)).toEqual([design, design]);
    expectErrorShape(await call('eli', '/projects/a1b2c3d4/tasks?scope=main'), 403, 'forbidden');
    expectErrorShape(await call('eli', `/projects/a1b2c3d4/tasks?scope=${launch}`), 404, 'not_found');
    expectErrorShape(await call('gus', '/projects/a1b2c3d4/tasks'), 404, 'not_found');
    expectErrorShape(await call('eli', `/tasks/${brief.id}`), 404, 'not_found');
  });
});

describe('positions and stages', () => {
  it('places moved tasks as the board expects and keeps completion with the done stage', async () => {
    const ss = await stages();
    const stage = await call('ada', '/projects/a1b2c3d4/stages', { body: { name: `Review ${Date.now()}` } });
    expect(stage.status).toBe(201);
    const empty = stage.body.stages.at(-1).id;
    const a = await create({ title: 'First', stage_id: empty });
    expect(a.position).toBe(1);
    const b = await create({ title: 'Second', stage_id: empty });
    expect(b.position).toBe(2);

    const move = async (id: string, body: Record<string, unknown>) => {
      const answer = await call('ada', `/tasks/${id}/move`, { body });
      expect(answer.status, JSON.stringify(answer.body)).toBe(200);
      return answer.body.task;
    };
    const c = await create({ title: 'Third' });
    expect((await move(c.id, { stage_id: empty, before_id: a.id })).position).toBe(0);
    expect((await move(c.id, { stage_id: empty, before_id: b.id })).position).toBe(1.5);
    expect((await move(c.id, { stage_id: empty, before_id: null })).position).toBe(3);

    const done = ss.find((s) => s.is_done)!.id;
    const finished = await move(c.id, { stage_id: done });
    expect(Date.parse(finished.completed_at)).toBeGreaterThan(Date.now() - 60_000);
    // Moving within done stages keeps the first completion time; leaving them clears it.
    expect((await move(c.id, { stage_id: done, before_id: null })).completed_at).toBe(finished.completed_at);
    expect((await move(c.id, { stage_id: ss[0]!.id })).completed_at).toBeNull();
    const emptyAgain = await call('ada', '/projects/a1b2c3d4/stages', { body: { name: `Empty ${Date.now()}` } });
    expect((await move(c.id, { stage_id: emptyAgain.body.stages.at(-1).id })).position).toBe(1);
  });

  it('finishes or reopens a stage’s tasks with the stage, and keeps an open and a done stage', async () => {
    const added = await call('ada', '/projects/a1b2c3d4/stages', { body: { name: `Shipped ${Date.now()}` } });
    const shipped = added.body.stages.at(-1).id;
    const task = await create({ title: 'Ships later', stage_id: shipped });
    expect((await call('ada', `/stages/${shipped}`, { method: 'PATCH', body: { is_done: true } })).status).toBe(200);
    expect((await call('ada', `/tasks/${task.id}`)).body.task.completed_at).toEqual(expect.any(String));
    await call('ada', `/stages/${shipped}`, { method: 'PATCH', body: { is_done: false } });
    expect((await call('ada', `/tasks/${task.id}`)).body.task.completed_at).toBeNull();

    const done = (await stages()).filter((s) => s.is_done);
    expect(done).toHaveLength(1);
    expectErrorShape(await call('ada', `/stages/${done[0]!.id}`, { method: 'PATCH', body: { is_done: false } }), 400, 'bad_request');
    expect((await stages()).filter((s) => s.is_done)).toHaveLength(1);
    expectErrorShape(await call('eli', `/stages/${shipped}`, { method: 'PATCH', body: { name: 'Mine now' } }), 403, 'forbidden');
  });

  it('makes the next task when a repeating one is first done', async () => {
    const ss = await stages();
    const task = await create({ title: 'Water the plants', repeat: 'weekly', due_at: '2026-01-31T17:00:00Z', assignee_id: service.people.ben!.id });
    const done = await call('ada', `/tasks/${task.id}`, { method: 'PATCH', body: { stage_id: ss.find((s) => s.is_done)!.id } });
    expect(done.body.task).toMatchObject({ repeat: null });
    const next = (await list('ada')).tasks.filter((t: any) => t.title === 'Water the plants' && t.id !== task.id);
    expect(next).toEqual([expect.objectContaining({ due_at: '2026-02-07T17:00:00.000Z', repeat: 'weekly', stage_id: ss[0]!.id, completed_at: null, assignee_id: service.people.ben!.id })]);
  });
});

describe('subtasks and dependencies', () => {
  it('deletes a task with its subtasks and takes it out of every depends_on, telling each watcher', async () => {
    const parent = await create({ title: 'Parent' });
    const child = await create({ title: 'Child', parent_id: parent.id });
    const grandchild = await create({ title: 'Grandchild', parent_id: child.id });
    const waiting = await create({ title: 'Waits', depends_on: [parent.id, grandchild.id] });
    const ben = await EventClient.open(service.origin, tokens.ben!);
    try {
      const gone = await call('ada', `/tasks/${parent.id}`, { method: 'DELETE' });
      expect(gone.status).toBe(204);
      const events = await ben.settled('task.');
      expect(events.filter((e) => e.type === 'task.deleted').map((e) => e.task_id).sort()).toEqual([parent.id, child.id, grandchild.id].sort());
      expect(events.find((e) => e.type === 'task.changed')?.task).toMatchObject({ id: waiting.id, depends_on: [] });
    } finally {
      ben.close();
    }
    expectErrorShape(await call('ada', `/tasks/${child.id}`), 404, 'not_found');
    expect((await call('ada', `/tasks/${waiting.id}`)).body.task.depends_on).toEqual([]);
  });

  it('keeps a subtask in its parent’s area and refuses a parent loop', async () => {
    const parent = await create({ title: 'Design parent', sub_project_id: design });
    const child = await create({ title: 'Design child', parent_id: parent.id, sub_project_id: null });
    expect(child.sub_project_id).toBe(design);
    expectErrorShape(await call('ada', `/tasks/${parent.id}`, { method: 'PATCH', body: { parent_id: child.id } }), 400, 'bad_request');
    // A parent in an area the caller cannot see is no way into that area.
    const mainTask = await create({ title: 'Main parent' });
    expectErrorShape(await call('eli', '/projects/a1b2c3d4/tasks', { body: { title: 'Sneak in', parent_id: mainTask.id, sub_project_id: design } }), 400, 'bad_request');
  });
});

describe('who hears about a task', () => {
  it('sends task events only to members who can see the task’s area', async () => {
    const [ben, eli, gus] = (await Promise.all(['ben', 'eli', 'gus'].map((k) => EventClient.open(service.origin, tokens[k]!)))) as [EventClient, EventClient, EventClient];
    try {
      const inMain = await create({ title: 'Main area only' });
      const inDesign = await create({ title: 'For the design team', sub_project_id: design });
      const seen = async (client: EventClient) => (await client.settled('task.')).map((e) => `${e.type} ${e.task?.title ?? e.task_id}`);
      expect(await seen(ben)).toEqual(['task.changed Main area only', 'task.changed For the design team']);
      expect(await seen(eli)).toEqual(['task.changed For the design team']);
      expect(await seen(gus)).toEqual([]);

      // Leaving the Design Space: those who could see it there are told it is gone from them.
      const moved = await call('ada', `/tasks/${inDesign.id}/scope`, { body: { sub_project_id: launch } });
      expect(moved.body.task.sub_project_id).toBe(launch);
      expect(await seen(eli)).toEqual([`task.deleted ${inDesign.id}`]);
      expect(await seen(ben)).toEqual(['task.changed For the design team']);

      await call('ada', `/tasks/${inMain.id}/archive`, { method: 'POST' });
      expect((await ben.settled('task.'))[0]?.task).toMatchObject({ id: inMain.id, archived_at: expect.any(String) });
      expect((await list('ada')).tasks.some((t: any) => t.id === inMain.id)).toBe(false);
      expect((await call('ada', '/projects/a1b2c3d4/tasks/archived')).body.tasks.map((t: any) => t.id)).toContain(inMain.id);
    } finally {
      for (const c of [ben, eli, gus]) c.close();
    }
  });
});

describe('bad task input', () => {
  it.each([
    ['an empty title', { title: '   ' }],
    ['a stage of nowhere', { title: 'x', stage_id: '00000000-0000-4000-8000-000000000000' }],
    ['an unknown label', { title: 'x', labels: ['00000000-0000-4000-8000-000000000000'] }],
    ['a date that is not one', { title: 'x', due_at: '31 feb 2026' }],
    ['an impossible date', { title: 'x', due_at: '2026-02-31T17:00:00Z' }],
    ['someone who cannot see the main area', { title: 'x', assignee_id: seedId('user:eli') }],
    ['a priority of its own', { title: 'x', priority: 'asap' }],
    ['a repeat of its own', { title: 'x', repeat: 'hourly' }],
    ['a field it does not know', { title: 'x', colour: 'red' }],
    ['a dependency in another workspace', { title: 'x', depends_on: [seedId('task:harbor:synthesis')] }],
    ['no title at all', { notes: 'x' }],
  ])('refuses %s with a 400 and a sentence', async (_name, body) => {
    expectErrorShape(await call('ada', '/projects/a1b2c3d4/tasks', { body }), 400, 'bad_request');
  });

  it('refuses bad moves and unknown tasks plainly', async () => {
    const task = await create({ title: 'Bad moves' });
    expectErrorShape(await call('ada', `/tasks/${task.id}/move`, { body: { stage_id: 'todo' } }), 400, 'bad_request');
    expectErrorShape(await call('ada', `/tasks/${task.id}/move`, { body: { stage_id: seedId('nothing') } }), 400, 'bad_request');
    expectErrorShape(await call('ada', `/tasks/${task.id}`, { method: 'PATCH', body: {} }), 400, 'bad_request');
    expectErrorShape(await call('ada', `/tasks/not-a-task`, { method: 'DELETE' }), 404, 'not_found');
    expectErrorShape(await call('ada', `/projects/a1b2c3d4/stages/order`, { body: { ids: [task.stage_id] } }), 400, 'bad_request');
    expectErrorShape(await call('ada', `/tasks/${task.id}`, { method: 'PATCH', rawBody: '{"title":', headers: { 'Content-Type': 'application/json' } }), 400, 'bad_request');
  });
});

describe('Space access', () => {
  it('tells whoever gains or loses a Space, and task events follow the change', async () => {
    const [ben, eli, gus] = (await Promise.all(['ben', 'eli', 'gus'].map((k) => EventClient.open(service.origin, tokens[k]!)))) as [EventClient, EventClient, EventClient];
    const eliId = service.people.eli!.id;
    try {
      expect((await call('ada', `/spaces/${design}/members/${eliId}`, { method: 'DELETE' })).status).toBe(204);
      expect((await eli.settled('space.')).map((e) => e.type)).toEqual(['space.access_changed', 'space.changed']);
      expect((await ben.settled('space.')).map((e) => e.type)).toEqual(['space.changed']);
      expect(await gus.settled('space.')).toEqual([]);
      expectErrorShape(await call('eli', `/projects/a1b2c3d4/tasks?scope=${design}`), 404, 'not_found');
      await create({ title: 'Not for Eli now', sub_project_id: design });
      expect(await eli.settled('task.')).toEqual([]);

      await call('ada', `/spaces/${design}/members/${eliId}`, { method: 'PUT' });
      expect((await eli.settled('space.')).map((e) => e.type)).toEqual(['space.access_changed', 'space.changed']);
      expect((await list('eli', design)).tasks.map((t: any) => t.title)).toContain('Not for Eli now');
    } finally {
      for (const c of [ben, eli, gus]) c.close();
    }
  });

  it('lets only owners and admins change Spaces', async () => {
    expectErrorShape(await call('eli', `/spaces/${design}/members/${service.people.eli!.id}`, { method: 'DELETE' }), 403, 'forbidden');
    expectErrorShape(await call('gus', `/spaces/${design}/members/${service.people.eli!.id}`, { method: 'DELETE' }), 404, 'not_found');
    expectErrorShape(await call('ada', `/spaces/${design}/members/${service.people.gus!.id}`, { method: 'PUT' }), 400, 'bad_request');
    const made = await call('ben', '/projects/a1b2c3d4/spaces', { body: { name: 'Research' } });
    expect(made.status).toBe(201);
    expect((await list('ada')).sub_projects.map((s: any) => s.name)).toContain('Research');
  });
});
