/**
 * The other views of the same tasks: Calendar (a month by due date), Timeline (by when they are
 * due), Swimlanes (the board per assignee), Gantt (start to due across the weeks ahead),
 * Workload (open work per person) and Reports (the list in figures).
 */
import { useState } from 'react';
import type { Task } from '../../stores/taskStore/taskTypes';
import { Avatar } from '../../ui/Avatar';
import type { TaskListValue } from '../TaskListProvider';
import { dueBucket, formatDuration, isLate, taskLabel, type DueBucket } from '../taskRules';
import { BoardView } from './BoardView';
import { Assignee, DueChip, PriorityChip } from './TaskBits';

interface ViewProps {
  list: TaskListValue;
  onError(message: string): void;
}

const DAY_MS = 86_400_000;
const dayKey = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
const startOfDay = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate());
const monthFormat = new Intl.DateTimeFormat(undefined, { month: 'long', year: 'numeric' });
const shortDay = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' });
const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

function TaskLine({ task, list }: { task: Task; list: TaskListValue }) {
  return (
    <li className="task-line" data-task-id={task.id}>
      <span className="task-key">{taskLabel(task)}</span>
      <span className="task-line-title">{task.title}</span>
      <PriorityChip priority={task.priority} />
      <DueChip task={task} list={list} />
      <Assignee task={task} list={list} />
    </li>
  );
}

export function CalendarView({ list }: ViewProps) {
  const [offset, setOffset] = useState(0);
  const today = new Date();
  const month = new Date(today.getFullYear(), today.getMonth() + offset, 1);
  const lead = (month.getDay() + 6) % 7; // weeks start on Monday
  const first = new Date(month.getFullYear(), month.getMonth(), 1 - lead);
  const days = Array.from({ length: 42 }, (_, i) => new Date(first.getFullYear(), first.getMonth(), first.getDate() + i));
  const byDay = new Map<string, Task[]>();
  for (const task of list.everything) {
    if (!task.due_at) continue;
    const key = dayKey(new Date(task.due_at));
    byDay.set(key, [...(byDay.get(key) ?? []), task]);
  }
  return (
    <div className="task-calendar" data-view="calendar">
      <div className="task-view-bar">
        <button type="button" className="btn-small" onClick={() => setOffset(offset - 1)} aria-label="Previous month">
          ‹
        </button>
        <h2>{monthFormat.format(month)}</h2>
        <button type="button" className="btn-small" onClick={() => setOffset(offset + 1)} aria-label="Next month">
          ›
        </button>
        {offset !== 0 && (
          <button type="button" className="btn-small ghost" onClick={() => setOffset(0)}>
            Today
          </button>
        )}
      </div>
      <div className="task-calendar-grid" role="grid" aria-label={monthFormat.format(month)}>
        {WEEKDAYS.map((d) => (
          <div key={d} className="task-calendar-weekday" role="columnheader">
            {d}
          </div>
        ))}
        {days.map((day) => {
          const tasks = byDay.get(dayKey(day)) ?? [];
          const outside = day.getMonth() !== month.getMonth();
          const isToday = dayKey(day) === dayKey(today);
          return (
            <div key={dayKey(day)} role="gridcell" className={`task-calendar-day${outside ? ' outside' : ''}${isToday ? ' today' : ''}`} aria-label={shortDay.format(day)}>
              <span className="task-calendar-date">{day.getDate()}</span>
              {tasks.slice(0, 4).map((task) => (
                <span key={task.id} className={`task-calendar-item${list.doneStages.has(task.stage_id ?? '') ? ' done' : ''}`} title={task.title}>
                  {task.title}
                </span>
              ))}
              {tasks.length > 4 && <span className="muted task-calendar-more">{tasks.length - 4} more</span>}
            </div>
          );
        })}
      </div>
    </div>
  );
}

const BUCKETS: [DueBucket, string][] = [
  ['overdue', 'Overdue'],
  ['today', 'Today'],
  ['week', 'This week'],
  ['later', 'Later'],
  ['none', 'No due date'],
];

export function TimelineView({ list }: ViewProps) {
  const now = new Date();
  const open = (list.data?.tasks ?? []).filter((t) => !list.doneStages.has(t.stage_id ?? ''));
  const sorted = [...open].sort((a, b) => Date.parse(a.due_at ?? '') - Date.parse(b.due_at ?? ''));
  return (
    <div className="task-timeline" data-view="timeline">
      {BUCKETS.map(([bucket, title]) => {
        const tasks = sorted.filter((t) => dueBucket(t.due_at, now) === bucket);
        if (tasks.length === 0) return null;
        return (
          <section key={bucket} className={`task-group task-bucket-${bucket}`} aria-label={title}>
            <h2 className="task-group-head">
              {title} <span className="muted">{tasks.length}</span>
            </h2>
            <ul className="task-rows">
              {tasks.map((task) => (
                <TaskLine key={task.id} task={task} list={list} />
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
}

export function SwimlanesView({ list, onError }: ViewProps) {
  const top = list.data?.tasks ?? [];
  const lanes = [...list.people.map((p) => ({ id: p.user_id, name: p.name })), { id: '', name: 'Nobody' }]
    .map((lane) => ({ ...lane, tasks: top.filter((t) => (t.assignee_id ?? '') === lane.id) }))
    .filter((lane) => lane.tasks.length > 0);
  return (
    <div className="task-swimlanes" data-view="swimlanes">
      {lanes.map((lane) => (
        <section key={lane.id || 'nobody'} className="task-lane" aria-label={lane.name}>
          <h2 className="task-lane-head">
            {lane.id && <Avatar name={lane.name} url={null} size="xs" />}
            {lane.name} <span className="muted">{lane.tasks.length}</span>
          </h2>
          <BoardView list={list} onError={onError} tasks={lane.tasks} laneLabel={lane.name} />
        </section>
      ))}
    </div>
  );
}

const GANTT_DAYS = 28;

export function GanttView({ list }: ViewProps) {
  const start = startOfDay(new Date(Date.now() - 3 * DAY_MS));
  const days = Array.from({ length: GANTT_DAYS }, (_, i) => new Date(start.getFullYear(), start.getMonth(), start.getDate() + i));
  const end = start.getTime() + GANTT_DAYS * DAY_MS;
  const dated = list.everything.filter((t) => t.due_at || t.start_at);
  const rows = dated
    .map((task) => {
      const from = Date.parse(task.start_at ?? task.due_at ?? '');
      const to = Date.parse(task.due_at ?? task.start_at ?? '');
      return { task, from: Math.min(from, to), to: Math.max(from, to) };
    })
    .filter((r) => r.to >= start.getTime() && r.from < end)
    .sort((a, b) => a.from - b.from);
  const column = (time: number) => Math.max(0, Math.min(GANTT_DAYS - 1, Math.floor((startOfDay(new Date(time)).getTime() - start.getTime()) / DAY_MS)));
  return (
    <div className="task-gantt" data-view="gantt" style={{ ['--gantt-days' as string]: GANTT_DAYS }}>
      <div className="task-gantt-head">
        <span />
        {days.map((d) => (
          <span key={d.getTime()} className={dayKey(d) === dayKey(new Date()) ? 'today' : undefined}>
            {d.getDate()}
          </span>
        ))}
      </div>
      {rows.length === 0 && <p className="muted task-view-note">No task has a start or due date in these four weeks.</p>}
      {rows.map(({ task, from, to }) => (
        <div key={task.id} className="task-gantt-row" data-task-id={task.id}>
          <span className="task-gantt-title" title={task.title}>
            {task.title}
          </span>
          <span
            className={`task-gantt-bar${isLate(task, Date.now(), list.doneStages) ? ' late' : ''}${list.doneStages.has(task.stage_id ?? '') ? ' done' : ''}`}
            style={{ gridColumn: `${column(from) + 2} / ${column(to) + 3}` }}
            title={`${shortDay.format(new Date(from))} – ${shortDay.format(new Date(to))}`}
          />
        </div>
      ))}
    </div>
  );
}

export interface PersonLoad {
  id: string;
  name: string;
  open: number;
  late: number;
  minutes: number;
}

/** Open tasks, late tasks and estimated minutes per assignee (nobody last). */
export function workloadOf(list: Pick<TaskListValue, 'everything' | 'people' | 'doneStages'>, now: number): PersonLoad[] {
  const loads = new Map<string, PersonLoad>();
  for (const task of list.everything) {
    if (list.doneStages.has(task.stage_id ?? '')) continue;
    const id = task.assignee_id ?? '';
    const load = loads.get(id) ?? { id, name: list.people.find((p) => p.user_id === id)?.name ?? (id ? 'Someone' : 'Nobody'), open: 0, late: 0, minutes: 0 };
    load.open += 1;
    if (isLate(task, now, list.doneStages)) load.late += 1;
    load.minutes += task.estimate_minutes ?? 0;
    loads.set(id, load);
  }
  return [...loads.values()].sort((a, b) => (a.id === '' ? 1 : b.id === '' ? -1 : b.open - a.open || a.name.localeCompare(b.name)));
}

export function WorkloadView({ list }: ViewProps) {
  const loads = workloadOf(list, Date.now());
  const most = Math.max(1, ...loads.map((l) => l.open));
  return (
    <table className="task-table" data-view="workload">
      <thead>
        <tr>
          <th scope="col">Person</th>
          <th scope="col">Open</th>
          <th scope="col">Late</th>
          <th scope="col">Estimated</th>
          <th scope="col" aria-label="Share" />
        </tr>
      </thead>
      <tbody>
        {loads.map((load) => (
          <tr key={load.id || 'nobody'}>
            <th scope="row">
              <span className="task-person">
                {load.id && <Avatar name={load.name} url={null} size="xs" />}
                {load.name}
              </span>
            </th>
            <td>{load.open}</td>
            <td className={load.late > 0 ? 'task-late-text' : undefined}>{load.late}</td>
            <td>{load.minutes > 0 ? formatDuration(load.minutes) : '—'}</td>
            <td className="task-meter-cell">
              <span className="task-meter" style={{ inlineSize: `${(load.open / most) * 100}%` }} />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function ReportsView({ list }: ViewProps) {
  const now = Date.now();
  const tasks = list.everything;
  const done = tasks.filter((t) => list.doneStages.has(t.stage_id ?? ''));
  const weekAgo = now - 7 * DAY_MS;
  const figures = [
    ['Tasks', tasks.length],
    ['Open', tasks.length - done.length],
    ['Done', done.length],
    ['Done in the last 7 days', done.filter((t) => Date.parse(t.completed_at ?? '') >= weekAgo).length],
    ['Late', tasks.filter((t) => isLate(t, now, list.doneStages)).length],
    ['Created in the last 7 days', tasks.filter((t) => Date.parse(t.created_at ?? '') >= weekAgo).length],
  ] as const;
  const byStage = list.stages.map((s) => ({ name: s.name ?? 'Stage', count: tasks.filter((t) => t.stage_id === s.id).length }));
  const most = Math.max(1, ...byStage.map((s) => s.count));
  return (
    <div className="task-reports" data-view="reports">
      <dl className="task-figures">
        {figures.map(([name, value]) => (
          <div key={name} className="card task-figure">
            <dt>{name}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <section className="card task-report-stages" aria-label="Tasks by stage">
        <h2>By stage</h2>
        {byStage.map((s) => (
          <div key={s.name} className="task-report-bar">
            <span>{s.name}</span>
            <span className="task-meter-cell">
              <span className="task-meter" style={{ inlineSize: `${(s.count / most) * 100}%` }} />
            </span>
            <span>{s.count}</span>
          </div>
        ))}
      </section>
    </div>
  );
}
