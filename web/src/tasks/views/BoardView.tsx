/**
 * The Board view: a column per stage with its cards in position order. Cards move by dragging
 * (dropped before the card under the pointer, or at the column's end) and by keyboard: with a
 * card focused, Alt+Left and Alt+Right move it to the neighbouring stage, Alt+Up and Alt+Down
 * move it one place within its stage. Focus follows the moved card.
 */
import { useEffect, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import type { Task, TaskStage } from '../../stores/taskStore/taskTypes';
import type { TaskListValue } from '../TaskListProvider';
import { taskLabel } from '../taskRules';
import { Assignee, DoneBox, DueChip, EditableTitle, PriorityChip } from './TaskBits';
import { TimerButton } from './TimerButton';

interface ViewProps {
  list: TaskListValue;
  onError(message: string): void;
}

const DRAG_TYPE = 'application/x-moxlin-task';
const byPosition = (a: Task, b: Task) => (a.position ?? 0) - (b.position ?? 0) || a.number - b.number;

export function columnsOf(list: TaskListValue, tasks: readonly Task[] = list.data?.tasks ?? []): { stage: TaskStage; cards: Task[] }[] {
  return list.stages.map((stage) => ({ stage, cards: tasks.filter((t) => t.stage_id === stage.id).sort(byPosition) }));
}

/** Where a keyboard move sends a card: its new stage and the card it goes before (null: the end). */
export function keyboardMove(columns: { stage: TaskStage; cards: Task[] }[], id: string, key: string): { stage: string; before: string | null } | null {
  const col = columns.findIndex((c) => c.cards.some((t) => t.id === id));
  const column = columns[col];
  if (!column) return null;
  const at = column.cards.findIndex((t) => t.id === id);
  if (key === 'ArrowLeft' || key === 'ArrowRight') {
    const next = columns[col + (key === 'ArrowLeft' ? -1 : 1)];
    return next ? { stage: next.stage.id, before: null } : null;
  }
  if (key === 'ArrowUp' && at > 0) return { stage: column.stage.id, before: column.cards[at - 1]!.id };
  if (key === 'ArrowDown' && at < column.cards.length - 1) return { stage: column.stage.id, before: column.cards[at + 2]?.id ?? null };
  return null;
}

function Card({ task, list, onError, onKeyDown }: ViewProps & { task: Task; onKeyDown(e: KeyboardEvent<HTMLElement>, task: Task): void }) {
  const subtasks = list.subtasks(task.id);
  const doneSubtasks = subtasks.filter((s) => list.doneStages.has(s.stage_id ?? '')).length;
  return (
    <li
      className="task-card"
      tabIndex={0}
      draggable
      data-task-id={task.id}
      aria-label={`${taskLabel(task)} ${task.title}`}
      aria-roledescription="Draggable task. Alt and the arrow keys move it."
      onDragStart={(e) => {
        e.dataTransfer.setData(DRAG_TYPE, task.id);
        e.dataTransfer.effectAllowed = 'move';
      }}
      onKeyDown={(e) => onKeyDown(e, task)}
    >
      <div className="task-card-top">
        <DoneBox task={task} list={list} onError={onError} />
        <EditableTitle task={task} list={list} onError={onError} />
      </div>
      <div className="task-card-meta">
        <span className="task-key">{taskLabel(task)}</span>
        <PriorityChip priority={task.priority} />
        <DueChip task={task} list={list} />
        {subtasks.length > 0 && (
          <span className="task-chip" title="Subtasks done">
            {doneSubtasks}/{subtasks.length}
          </span>
        )}
        <Assignee task={task} list={list} />
        <TimerButton task={task} projectKey={list.projectKey} />
      </div>
    </li>
  );
}

export function BoardView({ list, onError, tasks, laneLabel }: ViewProps & { tasks?: readonly Task[]; laneLabel?: string }) {
  const columns = columnsOf(list, tasks);
  const [over, setOver] = useState<string | null>(null);
  const refocus = useRef<string | null>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!refocus.current) return;
    const id = refocus.current;
    const card = [...(root.current?.querySelectorAll<HTMLElement>('.task-card') ?? [])].find((c) => c.dataset.taskId === id);
    if (!card) return;
    // Once: the user may move focus elsewhere afterwards.
    refocus.current = null;
    if (document.activeElement !== card) card.focus();
  });

  const move = (id: string, stage: string, before: string | null) => {
    if (before === id) return;
    refocus.current = id;
    list.move(id, stage, before).catch((error: unknown) => onError(error instanceof Error ? error.message : 'The task could not be moved.'));
  };

  const onCardKey = (e: KeyboardEvent<HTMLElement>, task: Task) => {
    if (!e.altKey || (e.target as HTMLElement).tagName === 'INPUT') return;
    const target = keyboardMove(columns, task.id, e.key);
    if (!target) return;
    e.preventDefault();
    move(task.id, target.stage, target.before);
  };

  const onDrop = (e: DragEvent<HTMLElement>, stage: string) => {
    e.preventDefault();
    setOver(null);
    const id = e.dataTransfer.getData(DRAG_TYPE);
    if (!id) return;
    const card = (e.target as HTMLElement).closest<HTMLElement>('[data-task-id]');
    move(id, stage, card?.dataset.taskId ?? null);
  };

  return (
    <div className="task-board" data-view="board" ref={root} aria-label={laneLabel}>
      {columns.map(({ stage, cards }) => (
        <section
          key={stage.id}
          className={`task-column${over === stage.id ? ' task-column-over' : ''}`}
          aria-label={stage.name ?? 'Stage'}
          data-stage-id={stage.id}
          onDragOver={(e) => {
            if (!e.dataTransfer.types.includes(DRAG_TYPE)) return;
            e.preventDefault();
            setOver(stage.id);
          }}
          onDragLeave={() => setOver(null)}
          onDrop={(e) => onDrop(e, stage.id)}
        >
          <h2 className="task-column-head">
            {stage.name ?? 'Stage'} <span className="muted">{cards.length}</span>
          </h2>
          <ul className="task-cards">
            {cards.map((task) => (
              <Card key={task.id} task={task} list={list} onError={onError} onKeyDown={onCardKey} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
