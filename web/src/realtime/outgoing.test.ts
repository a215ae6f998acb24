// What counts as an access change, and how often typing goes out.
import { describe, expect, it } from 'vitest';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { accessKey, typingNotice } from './outgoing';

const base: WorkspaceSummary[] = [
  { id: 'w1', short_id: '1a2b3c4d', name: 'One', unread_count: 1, main_access: true },
  { id: 'w2', short_id: '2b3c4d5e', name: 'Two', main_access: false, sub_projects: [{ id: 's1' }, { id: 's2' }] },
];

describe('access key', () => {
  it.each<[string, WorkspaceSummary[], boolean]>([
    ['names, unread counts and order', [{ ...base[1]!, name: 'Renamed', sub_projects: [{ id: 's2' }, { id: 's1' }] }, { ...base[0]!, unread_count: 9 }], false],
    ['a workspace joined', [...base, { id: 'w3', short_id: '3c4d5e6f', name: 'Three' }], true],
    ['main-area access', [{ ...base[0]!, main_access: false }, base[1]!], true],
    ['a Space added', [base[0]!, { ...base[1]!, sub_projects: [{ id: 's1' }, { id: 's2' }, { id: 's3' }] }], true],
  ])('%s: changed %s', (_what, next, changed) => {
    expect(accessKey(next) !== accessKey(base)).toBe(changed);
  });
});

describe('typing notice', () => {
  it('sends once per conversation every 3 s', () => {
    let now = 0;
    const sent: object[] = [];
    const typing = typingNotice((m) => sent.push(m), { now: () => now } as never);
    typing('c1');
    now = 2_999;
    typing('c1');
    typing('c2');
    now = 3_000;
    typing('c1');
    expect(sent).toEqual([
      { type: 'typing', conversation_id: 'c1' },
      { type: 'typing', conversation_id: 'c2' },
      { type: 'typing', conversation_id: 'c1' },
    ]);
  });
});
