import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { api, expectErrorShape, removeDataDir, signIn, startTestService, type TestService } from './support.js';

let service: TestService;
const tokens: Record<string, string> = {};
let spaces: Record<string, string>;
beforeAll(async () => {
  service = await startTestService({}, { tls: null });
  for (const key of ['ada', 'eli', 'fay', 'gus']) tokens[key] = await signIn(`${key}@moxlin.test`);
  const { sub_projects } = (await api(service.origin, '/projects/a1b2c3d4', { token: tokens.ada })).body.project;
  spaces = Object.fromEntries(sub_projects.map((s: { id: string; name: string }) => [s.name, s.id]));
});
afterAll(async () => {
  await service.close();
  removeDataDir(service);
});

const people = async (who: string, scope?: string) => {
  const answer = await api(service.origin, `/projects/a1b2c3d4/people${scope ? `?scope=${scope}` : ''}`, { token: tokens[who] });
  expect(answer.status).toBe(200);
  return answer.body.members as { kind: string; user_id: string; name: string; avatar_url: string | null }[];
};
const keysOf = (members: { user_id: string }[]) =>
  members.map((m) => Object.values(service.people).find((p) => p.id === m.user_id)?.key);

describe('GET /projects/<ref>/people', () => {
  it('lists the people who can see the area, by name, with what a chooser shows', async () => {
    const main = await people('ada');
    expect(main[0]).toEqual({ kind: 'person', user_id: service.people.ada!.id, name: 'Ada Lovell', avatar_url: null });
    // Eli sees only the Design Space, so the main area's people leave Eli out.
    expect(keysOf(main)).toEqual(['ada', 'ben', 'cleo', 'dev']);
    expect(keysOf(await people('ada', 'main'))).toEqual(['ada', 'ben', 'cleo', 'dev']);
    expect(keysOf(await people('ada', spaces.Launch))).toEqual(['ada', 'ben', 'cleo', 'dev']);
  });

  it('gives a Space-only member the people of their Space', async () => {
    expect(keysOf(await people('eli', spaces.Design))).toEqual(['ada', 'ben', 'cleo', 'dev', 'eli']);
  });

  it('offers exactly the people a new conversation in that area accepts', async () => {
    const create = (who: string, scope: string, memberIds: string[]) =>
      api(service.origin, `/projects/a1b2c3d4/conversations?scope=${scope}`, { token: tokens[who], body: { kind: 'group', name: 'Everyone listed', member_ids: memberIds } });
    const design = await people('eli', spaces.Design);
    expect((await create('eli', spaces.Design!, design.map((m) => m.user_id))).status).toBe(201);
    const main = await people('ada', 'main');
    expect((await create('ada', 'main', main.map((m) => m.user_id))).status).toBe(201);
    // And someone left off the list is refused there.
    expectErrorShape(await create('ada', 'main', [service.people.eli!.id]), 400, 'bad_request');
  });

  it.each([
    ['a non-member', 'fay', 'a1b2c3d4', 404, 'not_found'],
    ['someone in no workspace', 'gus', 'a1b2c3d4', 404, 'not_found'],
    ['a deleted workspace', 'ada', '9c0d1e2f', 404, 'not_found'],
    ['an unknown short id', 'ada', 'ffffffff', 404, 'not_found'],
    ['a malformed reference', 'ada', 'not-a-ref', 404, 'not_found'],
    ['a Space-only member asking for the main area', 'eli', 'a1b2c3d4', 403, 'forbidden'],
  ])('refuses %s as the other workspace addresses do', async (_case, who, ref, status, code) => {
    const answer = await api(service.origin, `/projects/${ref}/people`, { token: tokens[who] });
    expectErrorShape(answer, status, code);
    const workspace = await api(service.origin, `/projects/${ref}/conversations?scope=main`, { token: tokens[who] });
    expect([answer.status, answer.body.message]).toEqual([workspace.status, workspace.body.message]);
  });

  it('refuses a Space the member does not see, and a caller who is not signed in', async () => {
    expectErrorShape(await api(service.origin, `/projects/a1b2c3d4/people?scope=${spaces.Launch}`, { token: tokens.eli }), 404, 'not_found');
    expectErrorShape(await api(service.origin, '/projects/a1b2c3d4/people'), 401, 'unauthorized');
  });
});
