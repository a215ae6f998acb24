/**
 * The small pieces every task view draws: the done checkbox, the priority and due chips, the
 * assignee avatar, and the title that edits in place.
 */
import { CalendarClock, Flag } from 'lucide-react';
import { useState, type KeyboardEvent } from 'react';
import type { Task } from '../../stores/taskStore/taskTypes';
import { Avatar } from '../../ui/Avatar';
import type { TaskListValue } from '../TaskListProvider';
import { dueBucket, isLate } from '../taskRules';

const PRIORITY_NAMES: Record<string, string> = { urgent: 'Urgent', high: 'High', normal: 'Normal', low: 'Low' };

export function PriorityChip({ priority }: { priority: Task['priority'] }) {
  if (!priority) return null;
  return (
    <span className={`task-chip task-priority task-priority-${priority}`} title={`Priority: ${PRIORITY_NAMES[priority]}`}>
      <Flag size={12} aria-hidden="true" />
      {PRIORITY_NAMES[priority]}
    </span>
  );
}

const dayFormat = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' });
const weekdayFormat = new Intl.DateTimeFormat(undefined, { weekday: 'short' });

export function dueText(dueAt: string, now: Date): string {
  const bucket = dueBucket(dueAt, now);
  const date = new Date(dueAt);
  if (bucket === 'today') return 'Today';
  if (bucket === 'week') return weekdayFormat.format(date);
  return dayFormat.format(date);
}

export function DueChip({ task, list }: { task: Task; list: TaskListValue }) {
  if (!task.due_at) return null;
  const now = new Date();
  const late = isLate(task, now.getTime(), list.doneStages);
  const bucket = dueBucket(task.due_at, now);
  return (
    <span className={`task-chip task-due task-due-${late ? 'late' : bucket}`} title={`Due ${new Date(task.due_at).toLocaleString()}`}>
      <CalendarClock size={12} aria-hidden="true" />
      {dueText(task.due_at, now)}
    </span>
  );
}

export function Assignee({ task, list }: { task: Task; list: TaskListValue }) {
  const person = list.person(task.assignee_id);
  if (!person) return <span className="task-assignee task-assignee-none" aria-label="Nobody assigned" />;
  return (
    <span className="task-assignee" title={person.name}>
      <Avatar name={person.name} url={typeof person.avatar_url === 'string' ? person.avatar_url : null} size="xs" />
      <span className="visually-hidden">{person.name}</span>
    </span>
  );
}

/** Where a task goes when ticked (the first done stage) or unticked (the first open stage). */
export function toggleTarget(task: Task, list: TaskListValue): string | null {
  const done = list.doneStages.has(task.stage_id ?? '');
  return list.stages.find((s) => (done ? !s.is_done : s.is_done))?.id ?? null;
}

export function DoneBox({ task, list, onError }: { task: Task; list: TaskListValue; onError(message: string): void }) {
  const done = list.doneStages.has(task.stage_id ?? '');
  const target = toggleTarget(task, list);
  return (
    <input
      type="checkbox"
      className="task-check"
      checked={done}
      disabled={!target}
      aria-label={done ? `Reopen ${task.title}` : `Complete ${task.title}`}
      onChange={() => {
        if (target) list.move(task.id, target, null).catch((error: unknown) => onError(messageOf(error)));
      }}
    />
  );
}

export const messageOf = (error: unknown): string => (error instanceof Error && error.message ? error.message : 'That did not work. Try again.');

/** The title as text; Enter or double-click edits it, Enter saves, Escape leaves it as it was. */
export function EditableTitle({ task, list, onError }: { task: Task; list: TaskListValue; onError(message: string): void }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(task.title);
  const save = () => {
    setEditing(false);
    const title = text.trim();
    if (title === '' || title === task.title) return setText(task.title);
    list.update(task.id, { title }).catch((error: unknown) => {
      setText(task.title);
      onError(messageOf(error));
    });
  };
  if (!editing) {
    return (
      <button
        type="button"
        className="task-title ghost"
        onDoubleClick={() => setEditing(true)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === 'F2') {
            e.preventDefault();
            setText(task.title);
            setEditing(true);
          }
        }}
        title="Double-click or press Enter to rename"
      >
        {task.title}
      </button>
    );
  }
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') save();
    if (e.key === 'Escape') {
      setText(task.title);
      setEditing(false);
    }
  };
  return (
    <input
      className="task-title-input"
      aria-label="Task title"
      autoFocus
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={save}
      onKeyDown={onKeyDown}
    />
  );
}
