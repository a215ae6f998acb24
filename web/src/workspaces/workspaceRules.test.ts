// Workspace references and the scoping of members limited to Spaces.
import { describe, expect, it } from 'vitest';
import { spaceRedirect } from './spaceAccess';
import { refNamesWorkspace, shortIdOfRef, workspaceRef, workspaceSlug } from './workspaceRef';
import type { WorkspaceSummary } from './workspaceTypes';

describe('workspace references', () => {
  it.each([
    ['Team', '1a2b3c4d-team'],
    ['  Design & Build!! 2025 ', '1a2b3c4d-design-build-2025'],
    // Decomposition leaves accents as separate marks, which count as characters outside a-z.
    ['Crème Brûlée Café', '1a2b3c4d-cre-me-bru-le-e-cafe'],
    ['ＦＵＬＬ　ＷＩＤＴＨ ①', '1a2b3c4d-full-width-1'],
    ['Straße', '1a2b3c4d-stra-e'],
    ['日本語', '1a2b3c4d'],
    ['', '1a2b3c4d'],
    ['a'.repeat(45), `1a2b3c4d-${'a'.repeat(40)}`],
    // Cut after trimming, as the service does: a dash at position 40 stays.
    [`${'a'.repeat(39)} b`, `1a2b3c4d-${'a'.repeat(39)}-`],
  ])('%j gives %s', (name, ref) => {
    expect(workspaceRef('1a2b3c4d', name)).toBe(ref);
    expect(workspaceSlug(name).length).toBeLessThanOrEqual(40);
  });

  it('finds the short id in a reference and matches only whole short ids', () => {
    expect(shortIdOfRef('1a2b3c4d-team-x')).toBe('1a2b3c4d');
    expect(shortIdOfRef('1a2b3c4d')).toBe('1a2b3c4d');
    expect(refNamesWorkspace('1a2b3c4d-team', '1a2b3c4d')).toBe(true);
    expect(refNamesWorkspace('1a2b3c4d', '1a2b3c4d')).toBe(true);
    expect(refNamesWorkspace('1a2b3c4de', '1a2b3c4d')).toBe(false);
    expect(refNamesWorkspace('1a2b3c4', '1a2b3c4d')).toBe(false);
  });
});

describe('members limited to Spaces', () => {
  const SPACE = '0f8fad5b-d9cb-469f-a165-70867728950e';
  const limited: WorkspaceSummary = { id: 'w', short_id: '1a2b3c4d', name: 'T', main_access: false, sub_projects: [{ id: SPACE }, { id: 'second' }] };
  const redirect = (tab: string, query = '', workspace: WorkspaceSummary | undefined = limited, rest = '') =>
    spaceRedirect({ ref: '1a2b3c4d-t', tab, rest, search: new URLSearchParams(query), workspace });

  it('adds the first Space as scope and keeps the rest of the address', () => {
    expect(redirect('chat', 'message=m1', limited, '/c1')).toBe(`/p/1a2b3c4d-t/chat/c1?message=m1&scope=${SPACE}`);
    expect(redirect('tasks', 'scope=second')).toBeNull();
  });

  it('sends main-area tabs home within the scope', () => {
    expect(redirect('settings', 'scope=second')).toBe('/p/1a2b3c4d-t/home?scope=second');
    expect(redirect('people')).toBe(`/p/1a2b3c4d-t/home?scope=${SPACE}`);
  });

  it('leaves members with main access, workspaces without Spaces and unknown workspaces alone', () => {
    expect(redirect('settings', '', { ...limited, main_access: true })).toBeNull();
    expect(redirect('settings', '', { ...limited, sub_projects: [] })).toBeNull();
    expect(spaceRedirect({ ref: '1a2b3c4d', tab: 'settings', rest: '', search: new URLSearchParams(), workspace: undefined })).toBeNull();
  });
});
