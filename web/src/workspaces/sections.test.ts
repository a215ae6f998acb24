import { describe, expect, it } from 'vitest';
import { sectionHref, sectionOfPath, WORKSPACE_SECTIONS } from './sections';

const section = (id: string) => WORKSPACE_SECTIONS.find((s) => s.id === id)!;

describe('workspace sections', () => {
  it.each([
    ['/p/1a2b3c4d-team/home', 'home'],
    ['/p/1a2b3c4d/chat', 'chat'],
    ['/p/1a2b3c4d/chat/c-1', 'chat'],
    ['/p/1a2b3c4d/board/b-9', 'boards'],
    ['/p/1a2b3c4d/agents/ag-1', 'agents'],
    ['/p/1a2b3c4d/meetings/m-2', 'meetings'],
    ['/p/1a2b3c4d/settings', null],
    ['/p/1a2b3c4d', null],
    ['/tasks', null],
    ['/', null],
  ])('%s is in section %s', (path, expected) => {
    expect(sectionOfPath(path)).toBe(expected);
  });

  it('keeps only the Space scope of the current address', () => {
    expect(sectionHref('1a2b3c4d-team', section('chat'), '?scope=s%201&x=2')).toBe('/p/1a2b3c4d-team/chat?scope=s%201');
    expect(sectionHref('1a2b3c4d', section('boards'), '')).toBe('/p/1a2b3c4d/board');
  });

  it('gives every section its own shortcut letter', () => {
    const keys = WORKSPACE_SECTIONS.map((s) => s.key);
    expect(new Set(keys).size).toBe(keys.length);
  });
});
