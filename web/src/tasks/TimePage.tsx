/**
 * `/p/<ref>/time`: the user's entries of the last fortnight by day, this week's totals per
 * person, tasks to start again with one tap, fixing and deleting entries, adding forgotten
 * time, and a prompt for the first entry that ran suspiciously long.
 */
import { Clock, Play, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useOutletContext, useSearchParams } from 'react-router';
import { useFlash } from '../flash/FlashProvider';
import { useOptionalRealtime } from '../realtime/RealtimeProvider';
import { isServiceError } from '../service/serviceError';
import { serviceTimeApi, type TimeApi, type TimeEntry } from '../service/timeCalls';
import { useSession } from '../session/SessionProvider';
import type { Task } from '../stores/taskStore/taskTypes';
import { Banner } from '../ui/Banner';
import { EmptyState } from '../ui/EmptyState';
import { LoadingSpinner } from '../ui/Spinner';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { TaskListProvider, useTaskList } from './TaskListProvider';
import { AddTimeForm, EditEntryForm, SAVE_FAILED } from './TimeForms';
import { useSecondTick, useTimeTracking } from './TimeTrackingProvider';
import { entryLabel, entryLength, formatMinutes, groupByDay, suggestions, timeOfDay, tooLongEntry, weekTotals, type OpenTask } from './timeRules';
import './time.css';

export const DELETE_FAILED = "That couldn't be deleted. Try again.";
const LOAD_FAILED = "Your time couldn't load. Try again.";

const failureText = (error: unknown, fallback: string) => (isServiceError(error) && error.message ? error.message : fallback);

type Loaded = { status: 'loading' } | { status: 'failed'; message: string } | { status: 'ready'; entries: TimeEntry[]; lastActive: string | null };

/** The workspace's entries, read again on (re)connection, on time.changed here and on `key` changes. */
function useTimeEntries(api: TimeApi, project: string, workspaceId: string, scope: string, key: string) {
  const [loaded, setLoaded] = useState<Loaded>({ status: 'loading' });
  const realtime = useOptionalRealtime();
  const subscribe = realtime?.subscribe;
  const connected = realtime?.connected ?? false;
  const turn = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++turn.current;
    try {
      const list = await api.list(project, scope);
      if (mine === turn.current) setLoaded({ status: 'ready', entries: list.entries, lastActive: list.last_active_at });
    } catch (error) {
      // Keep entries already shown; only a first read that fails replaces the page.
      if (mine === turn.current) setLoaded((prev) => (prev.status === 'ready' ? prev : { status: 'failed', message: failureText(error, LOAD_FAILED) }));
    }
  }, [api, project, scope]);

  useEffect(() => {
    void reload();
  }, [reload, connected, key]);

  useEffect(
    () => (subscribe ? subscribe((event) => (event.type === 'time.changed' && event.project_id === workspaceId ? void reload() : undefined)) : undefined),
    [subscribe, reload, workspaceId],
  );
  return { loaded, reload };
}

export interface TimeScreenProps {
  project: string;
  workspaceId: string;
  scope: string;
  me: string;
  /** The workspace's tasks (for suggestions and choosing a task) and its done stages. */
  tasks: Task[];
  doneStages: Set<string>;
  api?: TimeApi;
}

export function TimeScreen({ project, workspaceId, scope, me, tasks, doneStages, api = serviceTimeApi }: TimeScreenProps) {
  const tracking = useTimeTracking();
  const flash = useFlash();
  const running = tracking.running;
  const { loaded, reload } = useTimeEntries(api, project, workspaceId, scope, `${running?.id ?? ''}:${running?.started_at ?? ''}`);
  const now = useSecondTick(running !== null);
  const [editing, setEditing] = useState<string | null>(null);

  const live = useMemo(() => tasks.filter((t) => !t.archived_at), [tasks]);
  const choosable = useMemo(() => live.map((t) => ({ id: t.id, title: t.title })), [live]);
  const openTasks: OpenTask[] = useMemo(
    () => live.filter((t) => t.assignee_id === me && !doneStages.has(t.stage_id ?? '')).map((t) => ({ id: t.id, title: t.title, due_at: t.due_at ?? null })),
    [live, me, doneStages],
  );

  if (loaded.status === 'loading') return <LoadingSpinner label="Loading your time" />;
  if (loaded.status === 'failed') {
    return (
      <Banner
        actions={
          <button type="button" className="btn-small" onClick={() => void reload()}>
            <RefreshCw size={14} aria-hidden="true" /> Retry
          </button>
        }
      >
        {loaded.message}
      </Banner>
    );
  }

  const own = loaded.entries.filter((e) => e.actor_id === me);
  const days = groupByDay(own, now, (d) => d.toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long' }));
  const totals = weekTotals(loaded.entries, now);
  const offered = suggestions(own, openTasks, running?.task_id ?? null);
  const tooLong = tooLongEntry(own, me, loaded.lastActive ?? tracking.lastActive, now);
  const inSpace = scope !== 'all' && scope !== 'main';

  const act = async (work: () => Promise<unknown>, fallback: string) => {
    try {
      await work();
    } catch (error) {
      flash.show(failureText(error, fallback));
    }
    await reload();
  };

  const endAt = (entry: TimeEntry, at: number) =>
    act(async () => {
      if (entry.stopped_at === null) {
        await api.stop(entry.id);
        void tracking.reload();
      }
      await api.edit(entry.id, { stopped_at: new Date(at).toISOString(), reviewed: true });
    }, SAVE_FAILED);

  return (
    <>
      {tooLong && (
        <section className="time-prompt" aria-label="Did this one run too long?">
          <strong>Did this one run too long?</strong>
          <span>
            {entryLabel(tooLong.entry)} · {formatMinutes(entryLength(tooLong.entry, now))}
          </span>
          <div className="time-prompt-actions">
            {tooLong.suggestedEnd !== null && (
              <button type="button" className="primary" onClick={() => void endAt(tooLong.entry, tooLong.suggestedEnd!)}>
                End it at {timeOfDay(tooLong.suggestedEnd)}
              </button>
            )}
            <button type="button" onClick={() => setEditing(tooLong.entry.id)}>
              Pick a time
            </button>
            <button type="button" onClick={() => void act(() => api.edit(tooLong.entry.id, { reviewed: true }), SAVE_FAILED)}>
              It's right, keep it
            </button>
          </div>
        </section>
      )}

      <section className="time-section" aria-label="Start again with one tap">
        <h2>Start again with one tap</h2>
        <div className="time-chips">
          {offered.map((task) => (
            <button key={task.id} type="button" className="btn-small" onClick={() => void tracking.start({ project, taskId: task.id, taskTitle: task.title })}>
              <Play size={16} aria-hidden /> {task.title}
            </button>
          ))}
          <button type="button" className="btn-small ghost" onClick={() => void tracking.start({ project })}>
            Just start, name it later
          </button>
        </div>
      </section>

      <section className="time-section" aria-label="This week">
        <h2>This week</h2>
        {totals.length === 0 ? (
          <p className="muted">No time tracked this week yet.</p>
        ) : (
          <ul className="time-list">
            {totals.map((person) => (
              <li key={person.actorId} className="time-row">
                <span className="time-row-label">{person.actorId === me ? 'You' : person.name}</span>
                <span className="time-row-meta">{formatMinutes(person.total)}</span>
              </li>
            ))}
          </ul>
        )}
      </section>

      <section className="time-section" aria-label="Last two weeks">
        <h2>Last two weeks</h2>
        {days.length === 0 && <p className="muted">Nothing tracked in the last two weeks.</p>}
        {days.map((day) => (
          <section key={day.key} className="time-day" aria-label={day.label}>
            <h3 className="time-day-head">
              <span>{day.label}</span>
              <span>{formatMinutes(day.total)}</span>
            </h3>
            <ul className="time-list">
              {day.entries.map((entry) => (
                <li key={entry.id} data-entry-id={entry.id}>
                  <div className="time-row">
                    <span className="time-row-label">{entryLabel(entry)}</span>
                    <span className="time-row-meta">
                      {timeOfDay(Date.parse(entry.started_at))}–{entry.stopped_at ? timeOfDay(Date.parse(entry.stopped_at)) : 'now'} · {formatMinutes(entryLength(entry, now))}
                    </span>
                    <button type="button" className="btn-small ghost" onClick={() => setEditing(editing === entry.id ? null : entry.id)} aria-label={`Fix ${entryLabel(entry)}`}>
                      Fix
                    </button>
                    <button type="button" className="btn-small ghost" onClick={() => void act(() => api.remove(entry.id), DELETE_FAILED)} aria-label={`Delete ${entryLabel(entry)}`}>
                      Delete
                    </button>
                  </div>
                  {editing === entry.id && (
                    <EditEntryForm
                      entry={entry}
                      tasks={choosable}
                      api={api}
                      onDone={() => {
                        setEditing(null);
                        void reload();
                      }}
                    />
                  )}
                </li>
              ))}
            </ul>
          </section>
        ))}
      </section>

      <section className="time-section" aria-label="Add time you forgot to track">
        <h2>Add time you forgot to track</h2>
        <AddTimeForm project={project} inSpace={inSpace} tasks={choosable} api={api} now={now} onDone={() => void reload()} />
      </section>
    </>
  );
}

const NO_TASKS: Task[] = [];
const NO_STAGES = new Set<string>();

function TimeWithTasks({ project, workspaceId, scope, me }: { project: string; workspaceId: string; scope: string; me: string }) {
  const list = useTaskList();
  return <TimeScreen project={project} workspaceId={workspaceId} scope={scope} me={me} tasks={list?.data?.tasks ?? NO_TASKS} doneStages={list?.doneStages ?? NO_STAGES} />;
}

const NO_FILTERS = new URLSearchParams();

export function TimePage() {
  const workspace = useOutletContext<WorkspaceSummary | null>();
  const { state } = useSession();
  const [search] = useSearchParams();
  let body;
  if (state.status !== 'signedIn') {
    body = (
      <EmptyState icon={<Clock size={22} />} title="Time" level={1}>
        <p>Sign in to track your time.</p>
      </EmptyState>
    );
  } else if (!workspace) {
    body = <LoadingSpinner label="Loading the workspace" />;
  } else {
    const scope = search.get('scope') || 'all';
    const identity = { account: state.me.id, project: workspace.id, projectKey: workspace.short_id, scope };
    body = (
      <>
        <h1>Time</h1>
        <TaskListProvider identity={identity} search={NO_FILTERS}>
          <TimeWithTasks project={workspace.short_id} workspaceId={workspace.id} scope={scope} me={state.me.id} />
        </TaskListProvider>
      </>
    );
  }
  return (
    <section className="time-page" data-page="time">
      {body}
    </section>
  );
}
