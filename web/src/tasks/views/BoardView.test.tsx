// @vitest-environment jsdom
// The Board through the real task list provider and model: a stand-in store holds the list and a
// stand-in API answers the moves, so the test sees what the user sees after each key and drop.
import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import type { TaskApi } from '../../service/taskCalls';
import type { TaskStore } from '../../stores/taskStore/taskStoreClient';
import type { Task, TaskList } from '../../stores/taskStore/taskTypes';
import { mount, settle, type Mounted } from '../../testing/mount';
import { TaskListProvider, useTaskList } from '../TaskListProvider';
import { BoardView, keyboardMove } from './BoardView';

const STAGES = [
  { id: 'todo', name: 'To do', position: 1, is_done: false },
  { id: 'doing', name: 'Doing', position: 2, is_done: false },
  { id: 'done', name: 'Done', position: 3, is_done: true },
];
const t = (id: string, stage: string, position: number): Task => ({ id, number: position, title: `Task ${id}`, stage_id: stage, position, sub_project_id: null });
const LIST: TaskList = { tasks: [t('a', 'todo', 1), t('b', 'todo', 2), t('c', 'todo', 3), t('d', 'doing', 1)], stages: STAGES, people: [] };

function standIns() {
  const moves: [string, string, string | null][] = [];
  const store = {
    read: async () => LIST,
    refresh: async () => LIST,
    change: async () => undefined,
    clear: async () => undefined,
  } as unknown as TaskStore;
  const api = {
    move: async (id: string, stage: string, before: string | null) => {
      moves.push([id, stage, before]);
      const task = LIST.tasks.find((x) => x.id === id)!;
      return { ...task, stage_id: stage, position: 100 + moves.length };
    },
  } as unknown as TaskApi;
  return { store, api, moves };
}

function Board() {
  const list = useTaskList();
  return list?.data ? <BoardView list={list} onError={() => undefined} /> : null;
}

let mounted: Mounted | undefined;
afterEach(() => mounted?.unmount());

const column = (stage: string) => [...document.querySelectorAll<HTMLElement>(`[data-stage-id="${stage}"] .task-card`)].map((c) => c.dataset.taskId);
const card = (id: string) => document.querySelector<HTMLElement>(`.task-card[data-task-id="${id}"]`)!;

describe('board', () => {
  it.each([
    ['ArrowRight', 'b', { stage: 'doing', before: null }],
    ['ArrowLeft', 'd', { stage: 'todo', before: null }],
    ['ArrowUp', 'b', { stage: 'todo', before: 'a' }],
    ['ArrowDown', 'a', { stage: 'todo', before: 'c' }],
    ['ArrowDown', 'b', { stage: 'todo', before: null }],
    ['ArrowUp', 'a', null],
    ['ArrowLeft', 'a', null],
  ])('%s on %s', (key, id, expected) => {
    const columns = STAGES.map((stage) => ({ stage, cards: LIST.tasks.filter((x) => x.stage_id === stage.id) }));
    expect(keyboardMove(columns, id, key)).toEqual(expected);
  });

  it('moves a focused card with Alt+arrows and a dropped card before the card under it, keeping focus on the card', async () => {
    const { store, api, moves } = standIns();
    const identity = { account: 'me', project: 'w1', projectKey: 'one', scope: 'all' };
    mounted = await mount(
      <TaskListProvider identity={identity} search={new URLSearchParams()} store={store} api={api}>
        <Board />
      </TaskListProvider>,
    );
    await settle(() => expect(column('todo')).toEqual(['a', 'b', 'c']));

    card('b').focus();
    await act(async () => {
      card('b').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', altKey: true, bubbles: true }));
    });
    await settle(() => expect(column('doing')).toEqual(['d', 'b']));
    expect(moves).toEqual([['b', 'doing', null]]);
    expect(document.activeElement).toBe(card('b'));

    // A drop onto card d of Doing puts c before it.
    const data = new Map<string, string>();
    const dataTransfer = { setData: (k: string, v: string) => data.set(k, v), getData: (k: string) => data.get(k) ?? '', types: [] as string[], effectAllowed: '' };
    await act(async () => {
      const start = new Event('dragstart', { bubbles: true }) as Event & { dataTransfer: unknown };
      start.dataTransfer = dataTransfer;
      card('c').dispatchEvent(start);
      const drop = new Event('drop', { bubbles: true, cancelable: true }) as Event & { dataTransfer: unknown };
      drop.dataTransfer = dataTransfer;
      card('d').dispatchEvent(drop);
    });
    await settle(() => expect(moves.at(-1)).toEqual(['c', 'doing', 'd']));
    expect(column('todo')).toEqual(['a']);
  });
});
