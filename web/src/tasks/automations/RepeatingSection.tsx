/**
 * "Repeating": the workspace's schedules (a fresh task on the day, done or not) with the form to
 * add one, and the tasks that come back once done, each of which can move onto a schedule.
 */
import { Repeat } from 'lucide-react';
import { useCallback, useState, type FormEvent } from 'react';
import type { AutomationApi, Every, Schedule } from '../../service/automationCalls';
import type { Task } from '../../stores/taskStore/taskTypes';
import { EmptyState } from '../../ui/EmptyState';
import type { TaskListValue } from '../TaskListProvider';
import { taskLabel } from '../taskRules';
import { ListLoadState, serviceMessage, SubmissionError, useServiceList, useSubmission } from './serviceState';
import { REPEAT_KINDS, repeatKindName, scheduledMessage, scheduleFromTask, scheduleWording, WEEKDAYS } from './wording';

interface SectionProps {
  api: AutomationApi;
  list: TaskListValue;
  onMessage(text: string): void;
}

const isSpace = (scope: string) => scope !== 'all' && scope !== 'main';

export function RepeatingSection({ api, list, onMessage }: SectionProps) {
  const { projectKey, scope } = list;
  const load = useCallback(() => api.schedules(projectKey, scope), [api, projectKey, scope]);
  const schedules = useServiceList<Schedule>(load, 'The repeating tasks could not be loaded. Try again.');
  const onceDone = (list.list?.tasks ?? []).filter((t) => t.repeat && !t.archived_at);

  const change = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      onMessage(serviceMessage(error, 'That did not work. Try again.'));
    }
  };

  return (
    <section className="automation-section" aria-labelledby="repeating-heading">
      <h2 id="repeating-heading">Repeating</h2>
      <p className="muted">A fresh task is made on the day, done or not.</p>
      <AddScheduleForm api={api} list={list} onAdded={schedules.add} />
      <ListLoadState list={schedules} loading="Loading repeating tasks" />
      {schedules.items && schedules.items.length > 0 && (
        <ul className="automation-list" aria-label="Repeating tasks">
          {schedules.items.map((s) => (
            <li key={s.id} className="automation-row" data-active={s.active}>
              <div className="automation-text">
                <strong>{s.title}</strong>
                <span className="muted">
                  {scheduleWording(s)}
                  {s.assignee_id ? `, for ${list.person(s.assignee_id)?.name ?? 'someone'}` : ''}
                  {s.active ? '' : ' (stopped)'}
                </span>
              </div>
              <button type="button" className="btn-small" onClick={() => void change(async () => schedules.replace(s.id, await api.setScheduleActive(s.id, !s.active)))}>
                {s.active ? 'Stop' : 'Start'}
              </button>
              <button type="button" className="btn-small btn-ghost" aria-label={`Delete ${s.title}`} onClick={() => void change(async () => {
                await api.deleteSchedule(s.id);
                schedules.replace(s.id, null);
              })}>
                Delete
              </button>
            </li>
          ))}
        </ul>
      )}
      <h3>Once done</h3>
      {onceDone.length === 0 ? (
        <EmptyState icon={<Repeat size={20} />} title="Nothing repeats once done">
          <p>No task repeats once done yet. Choose it from a task's Repeats.</p>
        </EmptyState>
      ) : (
        <ul className="automation-list" aria-label="Tasks that repeat once done">
          {onceDone.map((task) => (
            <OnceDoneRow key={task.id} task={task} api={api} list={list} onMessage={onMessage} onScheduled={schedules.add} />
          ))}
        </ul>
      )}
    </section>
  );
}

const SCHEDULE_CHOICES: [string, Every][] = [
  ['schedule-day', 'day'],
  ['schedule-week', 'week'],
  ['schedule-month', 'month'],
];

/** A task that comes back once done: its Repeats choice, including moving onto a schedule. */
function OnceDoneRow({ task, api, list, onMessage, onScheduled }: SectionProps & { task: Task; onScheduled(schedule: Schedule): void }) {
  const [busy, setBusy] = useState(false);
  const choose = async (value: string) => {
    const every = SCHEDULE_CHOICES.find(([v]) => v === value)?.[1];
    setBusy(true);
    try {
      if (!every) {
        await list.update(task.id, { repeat: value || null });
        return;
      }
      const fields = scheduleFromTask(task, every, new Date());
      let made: Schedule;
      try {
        made = await api.addSchedule(list.projectKey, fields);
      } catch {
        onMessage("That schedule couldn't be set. Try again.");
        return;
      }
      onScheduled(made);
      // The schedule takes over: the task itself no longer comes back once done.
      await list.update(task.id, { repeat: null });
      onMessage(scheduledMessage(fields));
    } catch (error) {
      onMessage(serviceMessage(error, 'That did not work. Try again.'));
    } finally {
      setBusy(false);
    }
  };
  return (
    <li className="automation-row">
      <div className="automation-text">
        <strong>
          <span className="muted">{taskLabel(task)}</span> {task.title}
        </strong>
        <span className="muted">{repeatKindName(task.repeat)}</span>
      </div>
      <label className="automation-inline">
        <span className="visually-hidden">Repeats: {task.title}</span>
        <select value={task.repeat ?? ''} disabled={busy} onChange={(e) => void choose(e.target.value)}>
          <option value="">Doesn't repeat</option>
          <optgroup label="A new one once this is done">
            {Object.entries(REPEAT_KINDS).map(([kind, name]) => (
              <option key={kind} value={kind}>
                {name}
              </option>
            ))}
          </optgroup>
          <optgroup label="A new one on a schedule, done or not">
            <option value="schedule-day">Every day</option>
            <option value="schedule-week">Every week</option>
            <option value="schedule-month">Every month</option>
          </optgroup>
        </select>
      </label>
    </li>
  );
}

function AddScheduleForm({ api, list, onAdded }: Omit<SectionProps, 'onMessage'> & { onAdded(schedule: Schedule): void }) {
  const [title, setTitle] = useState('');
  const [every, setEvery] = useState<Every>('week');
  const [weekday, setWeekday] = useState(0);
  const [day, setDay] = useState(1);
  const [assignee, setAssignee] = useState('');
  const submission = useSubmission();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!title.trim()) return;
    await submission.run(async () => {
      const made = await api.addSchedule(list.projectKey, {
        title: title.trim(),
        every,
        weekday: every === 'week' ? weekday : null,
        day_of_month: every === 'month' ? day : null,
        assignee_id: assignee || null,
        ...(isSpace(list.scope) ? { sub_project_id: list.scope } : {}),
      });
      onAdded(made);
      setTitle('');
    }, 'That did not work. Try again.');
  };

  return (
    <form className="automation-form schedule-form" onSubmit={(e) => void submit(e)} aria-label="Add a repeating task">
      <label className="field">
        <span>Title</span>
        <input value={title} onChange={(e) => setTitle(e.target.value)} maxLength={500} placeholder="Water the plants" />
      </label>
      <label className="field">
        <span>Repeats</span>
        <select value={every} onChange={(e) => setEvery(e.target.value as Every)}>
          <option value="day">Every day</option>
          <option value="week">Every week</option>
          <option value="month">Every month</option>
        </select>
      </label>
      {every === 'week' && (
        <label className="field">
          <span>Weekday</span>
          <select value={weekday} onChange={(e) => setWeekday(Number(e.target.value))}>
            {WEEKDAYS.map((name, n) => (
              <option key={name} value={n}>
                {name}
              </option>
            ))}
          </select>
        </label>
      )}
      {every === 'month' && (
        <label className="field">
          <span>Day of the month</span>
          <select value={day} onChange={(e) => setDay(Number(e.target.value))}>
            {Array.from({ length: 28 }, (_, i) => i + 1).map((n) => (
              <option key={n} value={n}>
                Day {n}
              </option>
            ))}
          </select>
        </label>
      )}
      <label className="field">
        <span>Assignee</span>
        <select value={assignee} onChange={(e) => setAssignee(e.target.value)}>
          <option value="">Nobody yet</option>
          {list.people.map((p) => (
            <option key={p.user_id} value={p.user_id}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      <button type="submit" className="btn-primary" disabled={!title.trim() || submission.busy}>
        Add a repeating task
      </button>
      <SubmissionError submission={submission} />
    </form>
  );
}
