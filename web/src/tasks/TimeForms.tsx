/**
 * The two forms of the Time page: fixing an entry's times or task, and adding time the user
 * forgot to track. Times are typed as times of one day; an end not after the start is the next
 * day. Each form reports the service's refusal in its own words, and keeps what was typed.
 */
import { useState, type FormEvent, type ReactNode } from 'react';
import { isServiceError } from '../service/serviceError';
import type { EntryChange, TimeApi, TimeEntry } from '../service/timeCalls';
import { localDay, spanOnDay, startOnDay, timeOfDay, type SuggestedTask } from './timeRules';

export const SAVE_FAILED = "That didn't save. Try again.";
export const SPACE_NEEDS_TASK = 'Choose a task to keep this time in the Space.';
const BAD_TIME = 'Enter times as hours and minutes, like 09:30.';

const failureText = (error: unknown, fallback: string) => (isServiceError(error) && error.message ? error.message : fallback);

function TaskChoice({ label, value, tasks, onChange }: { label: string; value: string; tasks: SuggestedTask[]; onChange(id: string): void }) {
  return (
    <label>
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">No task</option>
        {tasks.map((t) => (
          <option key={t.id} value={t.id}>
            {t.title}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A form's sending state: one request at a time, and the refusal shown until the next try. */
function useSending() {
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const send = async (work: () => Promise<unknown>, then: () => void) => {
    setBusy(true);
    try {
      await work();
      setError(null);
      then();
    } catch (failure) {
      setError(failureText(failure, SAVE_FAILED));
    } finally {
      setBusy(false);
    }
  };
  return { error, setError, busy, send };
}

function FormEnd({ busy, submit, error, children }: { busy: boolean; submit: string; error: string | null; children?: ReactNode }) {
  return (
    <>
      <div className="time-form-actions">
        <button type="submit" className="primary" disabled={busy}>
          {submit}
        </button>
        {children}
      </div>
      {error && (
        <p className="time-error" role="alert">
          {error}
        </p>
      )}
    </>
  );
}

/** The entry's own task stays choosable even when it is no longer among the listed tasks. */
const withEntryTask = (tasks: SuggestedTask[], entry: TimeEntry): SuggestedTask[] =>
  entry.task_id && !tasks.some((t) => t.id === entry.task_id) ? [{ id: entry.task_id, title: entry.task_title || 'This task' }, ...tasks] : tasks;

interface EditProps {
  entry: TimeEntry;
  tasks: SuggestedTask[];
  api: TimeApi;
  onDone(): void;
}

export function EditEntryForm({ entry, tasks, api, onDone }: EditProps) {
  const started = Date.parse(entry.started_at);
  const day = localDay(started);
  const running = entry.stopped_at === null;
  const [start, setStart] = useState(timeOfDay(started));
  const [end, setEnd] = useState(running ? '' : timeOfDay(Date.parse(entry.stopped_at!)));
  const [taskId, setTaskId] = useState(entry.task_id ?? '');
  const { error, setError, busy, send } = useSending();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    let change: EntryChange;
    if (running) {
      // A running entry keeps running: only its start moves.
      const at = startOnDay(day, start);
      if (at === null) return setError(BAD_TIME);
      change = { started_at: new Date(at).toISOString() };
    } else {
      const span = spanOnDay(day, start, end);
      if (!span.ok) return setError(span.message);
      change = { started_at: new Date(span.start).toISOString(), stopped_at: new Date(span.end).toISOString() };
    }
    if (taskId !== (entry.task_id ?? '')) change.task_id = taskId || null;
    await send(() => api.edit(entry.id, change), onDone);
  };

  return (
    <form className="time-form" aria-label="Fixing this entry" onSubmit={(e) => void submit(e)}>
      <strong>Fixing this entry</strong>
      <label>
        Start
        <input type="time" value={start} onChange={(e) => setStart(e.target.value)} required />
      </label>
      {!running && (
        <label>
          End
          <input type="time" value={end} onChange={(e) => setEnd(e.target.value)} required />
        </label>
      )}
      <TaskChoice label="Move it to another task:" value={taskId} tasks={withEntryTask(tasks, entry)} onChange={setTaskId} />
      <FormEnd busy={busy} submit="Save" error={error}>
        <button type="button" onClick={onDone}>
          Cancel
        </button>
      </FormEnd>
    </form>
  );
}

interface AddProps {
  project: string;
  /** A Space scope needs a task, so the time stays in that Space. */
  inSpace: boolean;
  tasks: SuggestedTask[];
  api: TimeApi;
  now: number;
  onDone(): void;
}

export function AddTimeForm({ project, inSpace, tasks, api, now, onDone }: AddProps) {
  const [day, setDay] = useState(localDay(now));
  const [start, setStart] = useState('');
  const [end, setEnd] = useState('');
  const [taskId, setTaskId] = useState('');
  const { error, setError, busy, send } = useSending();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const span = spanOnDay(day, start, end);
    if (!span.ok) return setError(span.message);
    if (inSpace && !taskId) return setError(SPACE_NEEDS_TASK);
    const entry = { task_id: taskId || null, started_at: new Date(span.start).toISOString(), stopped_at: new Date(span.end).toISOString() };
    await send(
      () => api.add(project, entry),
      () => {
        setStart('');
        setEnd('');
        onDone();
      },
    );
  };

  return (
    <form className="time-form" aria-label="Add time you forgot to track" onSubmit={(e) => void submit(e)}>
      <label>
        Day
        <input type="date" value={day} onChange={(e) => setDay(e.target.value)} required />
      </label>
      <label>
        Start
        <input type="time" value={start} onChange={(e) => setStart(e.target.value)} required />
      </label>
      <label>
        End
        <input type="time" value={end} onChange={(e) => setEnd(e.target.value)} required />
      </label>
      <TaskChoice label="Task" value={taskId} tasks={tasks} onChange={setTaskId} />
      <FormEnd busy={busy} submit="Add time" error={error} />
    </form>
  );
}
