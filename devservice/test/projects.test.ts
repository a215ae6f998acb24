import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';

let service: TestService;
const tokens: Record<string, string> = {};
beforeAll(async () => {
  service = await startTestService();
  for (const key of ['ada', 'cleo', 'eli', 'fay', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const byName = (projects: any[]) => Object.fromEntries(projects.map((p) => [p.name, p]));

describe('GET /projects', () => {
  it('lists the member workspaces with Spaces, unread and new counts', async () => {
    const answer = await api(service.origin, '/projects', { token: tokens.ada });
    const list = byName(answer.body.projects);
    expect(Object.keys(list).sort()).toEqual(['Harbor Research', 'Northwind Studio']);
    expect(list['Northwind Studio']).toMatchObject({
      short_id: 'a1b2c3d4',
      ref: 'a1b2c3d4-northwind-studio',
      main_access: true,
      role: 'owner',
      // General: two of five unread; the direct conversation: one.
      unread_count: 3,
      // Tasks of Ben, Cleo, Dev and Eli; Ada's own tasks are not new to her.
      new_tasks: 6,
      new_board: 1,
      new_files: 0,
    });
    expect(list['Northwind Studio'].sub_projects.map((s: any) => s.name)).toEqual(['Design', 'Launch']);
    expect(list['Harbor Research'].unread_count).toBe(1);
  });

  it('shows a Space-only member just their Spaces and what lives there', async () => {
    const [northwind] = (await api(service.origin, '/projects', { token: tokens.eli })).body.projects;
    expect(northwind).toMatchObject({ name: 'Northwind Studio', main_access: false, unread_count: 1, new_tasks: 1, new_board: 1 });
    expect(northwind.sub_projects.map((s: any) => s.name)).toEqual(['Design']);
  });

  it('gives someone in no workspace an empty list, and deleted ones only to who may restore them', async () => {
    expect((await api(service.origin, '/projects', { token: tokens.gus })).body).toEqual({ projects: [] });
    const deleted = (await api(service.origin, '/projects?deleted=true', { token: tokens.ada })).body.projects;
    expect(deleted.map((p: any) => p.name)).toEqual(['Old Archive']);
    expect(deleted[0].deleted_at).toEqual(expect.any(String));
    expect((await api(service.origin, '/projects?deleted=true', { token: tokens.cleo })).body.projects).toEqual([]);
  });
});

describe('GET /projects/<ref>', () => {
  it.each(['a1b2c3d4', 'a1b2c3d4-northwind-studio', 'A1B2C3D4-any-slug'])('finds the workspace by %s', async (ref) => {
    const answer = await api(service.origin, `/projects/${ref}`, { token: tokens.ada });
    expect(answer.status).toBe(200);
    expect(answer.body.project).toMatchObject({ short_id: 'a1b2c3d4', scope: null });
  });

  it('finds it by its UUID and through a Space the member sees', async () => {
    const { id, sub_projects } = (await api(service.origin, '/projects/a1b2c3d4', { token: tokens.eli })).body.project;
    expect((await api(service.origin, `/projects/${id}`, { token: tokens.eli })).body.project.id).toBe(id);
    const scoped = await api(service.origin, `/projects/a1b2c3d4?scope=${sub_projects[0].id}`, { token: tokens.eli });
    expect(scoped.body.project.scope).toEqual({ id: sub_projects[0].id, name: 'Design' });
  });

  it('refuses Spaces and the main area that a Space-only member cannot see', async () => {
    const all = (await api(service.origin, '/projects/a1b2c3d4', { token: tokens.ada })).body.project.sub_projects;
    const launch = all.find((s: any) => s.name === 'Launch').id;
    expectErrorShape(await api(service.origin, `/projects/a1b2c3d4?scope=${launch}`, { token: tokens.eli }), 404, 'not_found');
    expectErrorShape(await api(service.origin, '/projects/a1b2c3d4?scope=main', { token: tokens.eli }), 403, 'forbidden');
  });

  it.each([
    ['a non-member', 'fay', 'a1b2c3d4'],
    ['someone in no workspace', 'gus', 'a1b2c3d4'],
    ['a deleted workspace', 'ada', '9c0d1e2f'],
    ['an unknown short id', 'ada', 'ffffffff'],
    ['a malformed reference', 'ada', 'not-a-ref'],
  ])('answers 404 for %s', async (_name, who, ref) => {
    const answer = await api(service.origin, `/projects/${ref}`, { token: tokens[who] });
    expectErrorShape(answer, 404, 'not_found');
    expect(JSON.stringify(answer.body)).not.toContain('Northwind');
  });
});

describe('POST /projects/<short id>/restore', () => {
  it('lets only the owner restore, once', async () => {
    expectErrorShape(await api(service.origin, '/projects/9c0d1e2f/restore', { token: tokens.cleo, method: 'POST' }), 403, 'forbidden');
    expectErrorShape(await api(service.origin, '/projects/9c0d1e2f/restore', { token: tokens.gus, method: 'POST' }), 404, 'not_found');

    const restored = await api(service.origin, '/projects/9c0d1e2f/restore', { token: tokens.ada, method: 'POST' });
    expect(restored.status).toBe(200);
    expect(restored.body.project).toMatchObject({ name: 'Old Archive', deleted_at: null });
    const names = (await api(service.origin, '/projects', { token: tokens.ada })).body.projects.map((p: any) => p.name);
    expect(names).toContain('Old Archive');
    expect((await api(service.origin, '/projects?deleted=true', { token: tokens.ada })).body.projects).toEqual([]);

    expectErrorShape(await api(service.origin, '/projects/9c0d1e2f/restore', { token: tokens.ada, method: 'POST' }), 409, 'conflict');
  });
});
