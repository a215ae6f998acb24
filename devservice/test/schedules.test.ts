import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedId } from '../src/seed/seedDatabase.js';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';
import { EventClient } from './socketClient.js';

let service: TestService;
const tokens: Record<string, string> = {};
const design = seedId('space:northwind:design');

beforeAll(async () => {
  service = await startTestService({ testControls: true });
  for (const key of ['ada', 'ben', 'eli', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const call = (who: string, path: string, options: Parameters<typeof api>[2] = {}) => api(service.origin, path, { token: tokens[who], ...options });
const clock = async (now: string | null): Promise<string[]> => {
  const moved = await api(service.origin, '/__test/clock', { body: { now } });
  expect(moved.status, JSON.stringify(moved.body)).toBe(200);
  return moved.body.made;
};
async function schedule(body: Record<string, unknown>, who = 'ada') {
  const made = await call(who, '/projects/a1b2c3d4/recurring', { body });
  expect(made.status, JSON.stringify(made.body)).toBe(201);
  return made.body.recurring;
}
const titlesOf = async (ids: string[]) => Promise.all(ids.map(async (id) => (await call('ada', `/tasks/${id}`)).body.task.title));

describe('repeating tasks on a schedule', () => {
  it('makes the task once on its day from its hour, and tells those who can see it', async () => {
    await clock('2027-01-04T10:00:00Z'); // a Monday
    const weekly = await schedule({ title: 'Wednesday report', every: 'week', weekday: 2, hour_utc: 9, assignee_id: service.people.ben!.id });
    expect(weekly).toMatchObject({ every: 'week', weekday: 2, day_of_month: null, hour_utc: 9, active: true });
    const [ben, eli] = await Promise.all([EventClient.open(service.origin, tokens.ben!), EventClient.open(service.origin, tokens.eli!)]);
    try {
      expect(await clock('2027-01-05T10:00:00Z')).toEqual([]);
      expect(await clock('2027-01-06T08:59:00Z')).toEqual([]);
      const made = await clock('2027-01-06T09:00:00Z');
      expect(await titlesOf(made)).toEqual(['Wednesday report']);
      const task = (await call('ada', `/tasks/${made[0]}`)).body.task;
      expect(task).toMatchObject({ assignee_id: service.people.ben!.id, due_at: '2027-01-06T17:00:00.000Z', sub_project_id: null, completed_at: null });
      expect((await ben.settled('task.')).map((e) => e.task.id)).toEqual(made);
      expect(await eli.settled('task.')).toEqual([]);
    } finally {
      ben.close();
      eli.close();
    }
    // Once a day, whether or not the first one is done; again the next Wednesday.
    expect(await clock('2027-01-06T23:00:00Z')).toEqual([]);
    expect(await titlesOf(await clock('2027-01-13T09:30:00Z'))).toEqual(['Wednesday report']);
    expect((await call('ada', `/recurring/${weekly.id}`, { method: 'DELETE' })).status).toBe(204);
  });

  it('starts on the next day when made after its hour, and makes nothing while stopped or deleted', async () => {
    await clock('2027-02-01T12:00:00Z');
    const daily = await schedule({ title: 'Daily check', every: 'day', hour_utc: 9 });
    const monthly = await schedule({ title: 'Pay the rent', every: 'month', day_of_month: 2 });
    expect(monthly).toMatchObject({ day_of_month: 2, weekday: null, hour_utc: 8 });
    expect(await clock('2027-02-01T13:00:00Z')).toEqual([]);
    expect((await titlesOf(await clock('2027-02-02T09:00:00Z'))).sort()).toEqual(['Daily check', 'Pay the rent']);

    const stopped = await call('ada', `/recurring/${daily.id}`, { method: 'PATCH', body: { active: false } });
    expect(stopped.body.recurring.active).toBe(false);
    expect(await clock('2027-02-03T09:00:00Z')).toEqual([]);
    // Back on after its hour: today's is not made late; tomorrow's is.
    await call('ada', `/recurring/${daily.id}`, { method: 'PATCH', body: { active: true } });
    expect(await clock('2027-02-03T10:00:00Z')).toEqual([]);
    expect(await titlesOf(await clock('2027-02-04T09:00:00Z'))).toEqual(['Daily check']);
    expect((await call('ada', `/recurring/${daily.id}`, { method: 'DELETE' })).status).toBe(204);
    expect(await clock('2027-02-05T09:00:00Z')).toEqual([]);
  });

  it('lists a Space’s schedules only to those who can see the Space', async () => {
    const inDesign = await schedule({ title: 'Design critique', every: 'week', weekday: 4, sub_project_id: design });
    const eliSees = (await call('eli', '/projects/a1b2c3d4/recurring')).body.recurring.map((r: any) => r.id);
    expect(eliSees).toEqual([inDesign.id]);
    expect((await call('ada', `/projects/a1b2c3d4/recurring?scope=${design}`)).body.recurring.map((r: any) => r.id)).toEqual([inDesign.id]);
    expect((await call('ada', '/projects/a1b2c3d4/recurring?scope=main')).body.recurring.map((r: any) => r.id)).not.toContain(inDesign.id);
  });

  it.each([
    ['a blank title', { title: '  ', every: 'day' }],
    ['an hourly schedule', { title: 'x', every: 'hour' }],
    ['a weekday past Sunday', { title: 'x', every: 'week', weekday: 7 }],
    ['day 31 of the month', { title: 'x', every: 'month', day_of_month: 31 }],
    ['hour 24', { title: 'x', every: 'day', hour_utc: 24 }],
    ['someone who cannot see the main area', { title: 'x', every: 'day', assignee_id: seedId('user:eli') }],
  ])('refuses %s', async (_name, body) => {
    expectErrorShape(await call('ada', '/projects/a1b2c3d4/recurring', { body }), 400, 'bad_request');
  });

  it('keeps schedules from outsiders and refuses a clock that is not a time', async () => {
    const mine = await schedule({ title: 'Private', every: 'day' });
    expectErrorShape(await call('gus', '/projects/a1b2c3d4/recurring'), 404, 'not_found');
    expectErrorShape(await call('gus', `/recurring/${mine.id}`, { method: 'PATCH', body: { active: false } }), 404, 'not_found');
    expectErrorShape(await api(service.origin, '/__test/clock', { body: { now: 'next tuesday' } }), 400, 'bad_request');
  });
});
