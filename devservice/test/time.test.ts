import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';
import { EventClient } from './socketClient.js';

let service: TestService;
const tokens: Record<string, string> = {};
const brief = seedId('task:northwind:brief');
const logo = seedId('task:northwind:logo');
const synthesis = seedId('task:harbor:synthesis');

beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'ben', 'cleo', 'eli', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const call = (who: string, path: string, options: Parameters<typeof api>[2] = {}) => api(service.origin, path, { token: tokens[who], ...options });
const ago = (minutes: number) => new Date(Date.now() - minutes * 60_000).toISOString();

describe('the timer', () => {
  it('runs one timer per person across workspaces and tells the workspace', async () => {
    const ben = await EventClient.open(service.origin, tokens.ben!);
    const gus = await EventClient.open(service.origin, tokens.gus!);
    try {
      const first = await call('ada', '/projects/a1b2c3d4/time/start', { body: { task_id: brief } });
      expect(first.status).toBe(201);
      expect(first.body.entry).toMatchObject({ task_id: brief, task_title: 'Write the launch brief', stopped_at: null, actor_name: 'Ada Lovell', project_short_id: 'a1b2c3d4' });
      const second = await call('ada', '/projects/5e6f7a8b/time/start', { body: { task_id: synthesis } });
      const timer = (await call('ada', '/timer')).body;
      expect(timer.running).toMatchObject({ id: second.body.entry.id, task_title: 'Synthesise the findings' });
      expect((await call('ada', '/projects/a1b2c3d4/time')).body.entries.find((e: any) => e.id === first.body.entry.id).stopped_at).not.toBeNull();
      expect((await call('ben', '/timer')).body.running).toBeNull();

      expect((await ben.settled('time.')).map((e) => e.project_id)).toEqual([seedId('project:northwind'), seedId('project:northwind'), seedId('project:harbor')]);
      expect(await gus.settled('time.')).toEqual([]);

      const stopped = await call('ada', `/time/${second.body.entry.id}/stop`, { method: 'POST' });
      expect(stopped.body.entry.stopped_at).not.toBeNull();
      expect((await call('ada', '/timer')).body.running).toBeNull();
    } finally {
      ben.close();
      gus.close();
    }
  });

  it('starts without a task, and refuses a task the person cannot see there', async () => {
    const free = await call('eli', '/projects/a1b2c3d4/time/start', { body: { task_id: null } });
    expect(free.body.entry).toMatchObject({ task_id: null, task_title: null });
    expectErrorShape(await call('eli', '/projects/a1b2c3d4/time/start', { body: { task_id: brief } }), 400, 'bad_request');
    expectErrorShape(await call('ada', '/projects/a1b2c3d4/time/start', { body: { task_id: synthesis } }), 400, 'bad_request');
    expectErrorShape(await call('gus', '/projects/a1b2c3d4/time/start', { body: {} }), 404, 'not_found');
  });
});

describe('fixing, adding and listing time', () => {
  it('lets people fix only their own entries, and lists others’ only where their task can be seen', async () => {
    const newTime = async (who: string) =>
      (await call(who, '/projects')).body.projects.find((p: any) => p.short_id === 'a1b2c3d4').new_time as number;
    const [adaBefore, eliBefore] = [await newTime('ada'), await newTime('eli')];
    const added = await call('ben', '/projects/a1b2c3d4/time', { body: { task_id: brief, started_at: ago(300), stopped_at: ago(10) } });
    expect(added.status).toBe(201);
    const id = added.body.entry.id;
    // Ben's time on a main-area task is new to Ada, and never shown to Eli.
    expect([await newTime('ada'), await newTime('eli')]).toEqual([adaBefore + 1, eliBefore]);
    const fixed = await call('ben', `/time/${id}`, { method: 'PATCH', body: { stopped_at: ago(60), reviewed: true } });
    expect(fixed.body.entry.reviewed).toBe(true);
    expect(Date.parse(fixed.body.entry.stopped_at)).toBeLessThan(Date.now() - 59 * 60_000);

    expectErrorShape(await call('ada', `/time/${id}`, { method: 'PATCH', body: { reviewed: true } }), 403, 'forbidden');
    expectErrorShape(await call('gus', `/time/${id}`, { method: 'DELETE' }), 404, 'not_found');

    const design = await call('cleo', '/projects/a1b2c3d4/time', { body: { task_id: logo, started_at: ago(50), stopped_at: ago(20) } });
    const eliSees = (await call('eli', '/projects/a1b2c3d4/time?days=14')).body.entries.map((e: any) => e.id);
    expect(eliSees).toContain(design.body.entry.id);
    expect(eliSees).not.toContain(id);
    const adaInMain = (await call('ada', '/projects/a1b2c3d4/time?scope=main')).body.entries.map((e: any) => e.id);
    expect(adaInMain).toContain(id);
    expect(adaInMain).not.toContain(design.body.entry.id);

    expect((await call('ben', `/time/${id}`, { method: 'DELETE' })).status).toBe(204);
    expect((await call('ada', '/projects/a1b2c3d4/time')).body.entries.map((e: any) => e.id)).not.toContain(id);
  });

  it.each([
    ['an end before the start', { started_at: ago(10), stopped_at: ago(20) }],
    ['a time that is not one', { started_at: 'yesterday morning', stopped_at: ago(20) }],
    ['time in the future', { started_at: new Date(Date.now() + 3_600_000).toISOString(), stopped_at: new Date(Date.now() + 7_200_000).toISOString() }],
    ['no end', { started_at: ago(10) }],
  ])('refuses %s', async (_name, body) => {
    expectErrorShape(await call('ada', '/projects/a1b2c3d4/time', { body }), 400, 'bad_request');
  });

  it('refuses an end for a running timer, and out-of-range days', async () => {
    const running = await call('ben', '/projects/a1b2c3d4/time/start', { body: {} });
    expectErrorShape(await call('ben', `/time/${running.body.entry.id}`, { method: 'PATCH', body: { stopped_at: ago(0) } }), 400, 'bad_request');
    expect((await call('ben', `/time/${running.body.entry.id}`, { method: 'PATCH', body: { started_at: ago(30) } })).body.entry.stopped_at).toBeNull();
    expectErrorShape(await call('ben', '/projects/a1b2c3d4/time?days=0'), 400, 'bad_request');
    expectErrorShape(await call('ben', '/projects/a1b2c3d4/time?days=forever'), 400, 'bad_request');
  });
});
