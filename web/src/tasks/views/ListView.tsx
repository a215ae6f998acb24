/**
 * The List view: one dense row per task, grouped by stage, subtasks indented under their
 * parent. Rows tick done, rename in place and show priority, due date, labels and assignee; each starts or stops a
 * timer with one tap.
 */
import type { Task } from '../../stores/taskStore/taskTypes';
import type { TaskListValue } from '../TaskListProvider';
import { formatDuration, taskLabel } from '../taskRules';
import { Assignee, DoneBox, DueChip, EditableTitle, PriorityChip } from './TaskBits';
import { TimerButton } from './TimerButton';

interface ViewProps {
  list: TaskListValue;
  onError(message: string): void;
}

function TaskRow({ task, list, onError, depth }: ViewProps & { task: Task; depth: number }) {
  const labels = (task.labels ?? []).map((id) => list.labels.find((l) => l.id === id)).filter((l) => !!l);
  const done = list.doneStages.has(task.stage_id ?? '');
  return (
    <>
      <li className={`task-row${done ? ' task-row-done' : ''}`} style={{ paddingInlineStart: `calc(var(--space-3) + ${depth} * var(--space-6))` }} data-task-id={task.id}>
        <DoneBox task={task} list={list} onError={onError} />
        <span className="task-key">{taskLabel(task)}</span>
        <EditableTitle task={task} list={list} onError={onError} />
        <span className="task-row-meta">
          {labels.map((label) => (
            <span key={label.id} className={`task-label task-label-${label.colour ?? 'grey'}`}>
              {label.name}
            </span>
          ))}
          {task.estimate_minutes ? <span className="task-chip">{formatDuration(task.estimate_minutes)}</span> : null}
          <PriorityChip priority={task.priority} />
          <DueChip task={task} list={list} />
          <Assignee task={task} list={list} />
          <TimerButton task={task} projectKey={list.projectKey} />
        </span>
      </li>
      {list.subtasks(task.id).map((sub) => (
        <TaskRow key={sub.id} task={sub} list={list} onError={onError} depth={depth + 1} />
      ))}
    </>
  );
}

export function ListView({ list, onError }: ViewProps) {
  const top = list.data?.tasks ?? [];
  const known = new Set(list.stages.map((s) => s.id));
  const groups = [...list.stages.map((s) => ({ id: s.id, name: s.name ?? 'Stage', tasks: top.filter((t) => t.stage_id === s.id) })), { id: '', name: 'No stage', tasks: top.filter((t) => !known.has(t.stage_id ?? '')) }].filter(
    (g) => g.tasks.length > 0,
  );
  return (
    <div className="task-list-view" data-view="list">
      {groups.map((group) => (
        <section key={group.id} className="task-group" aria-label={group.name}>
          <h2 className="task-group-head">
            {group.name} <span className="muted">{group.tasks.length}</span>
          </h2>
          <ul className="task-rows">
            {group.tasks.map((task) => (
              <TaskRow key={task.id} task={task} list={list} onError={onError} depth={0} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
