/**
 * `/p/<ref>/tasks`: the workspace's tasks in one of eight views (the `view` query), with the
 * filters and order of the page address, the quick-add line and the list's state (loading,
 * refused, failed with Retry).
 */
import { CheckSquare, RefreshCw, Search } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { Link, useLocation, useOutletContext, useParams, useSearchParams } from 'react-router';
import { useSession } from '../session/SessionProvider';
import { Banner } from '../ui/Banner';
import { EmptyState } from '../ui/EmptyState';
import { LoadingSpinner } from '../ui/Spinner';
import { Toast } from '../ui/Toast';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { TaskSettingsButton } from './automations/TaskSettingsDialog';
import { QuickAddForm } from './QuickAddForm';
import { TaskListProvider, useTaskList, type TaskListValue } from './TaskListProvider';
import { BoardView } from './views/BoardView';
import { ListView } from './views/ListView';
import { CalendarView, GanttView, ReportsView, SwimlanesView, TimelineView, WorkloadView } from './views/OtherViews';
import './tasks.css';

export const TASK_VIEWS = ['list', 'board', 'calendar', 'timeline', 'swimlanes', 'gantt', 'workload', 'reports'] as const;
export type TaskView = (typeof TASK_VIEWS)[number];
const VIEW_NAMES: Record<TaskView, string> = {
  list: 'List',
  board: 'Board',
  calendar: 'Calendar',
  timeline: 'Timeline',
  swimlanes: 'Swimlanes',
  gantt: 'Gantt',
  workload: 'Workload',
  reports: 'Reports',
};

export const viewOf = (search: URLSearchParams): TaskView => {
  const view = search.get('view');
  return (TASK_VIEWS as readonly string[]).includes(view ?? '') ? (view as TaskView) : 'list';
};

export function TasksPage() {
  const workspace = useOutletContext<WorkspaceSummary | null>();
  const { state } = useSession();
  const [search] = useSearchParams();
  if (state.status !== 'signedIn') {
    return (
      <section className="tasks-page" data-page="tasks">
        <EmptyState icon={<CheckSquare size={22} />} title="Tasks" level={1}>
          <p>Sign in to see this workspace's tasks.</p>
        </EmptyState>
      </section>
    );
  }
  if (!workspace) return <LoadingSpinner label="Loading the workspace" />;
  const scope = search.get('scope') || 'all';
  const identity = { account: state.me.id, project: workspace.id, projectKey: workspace.short_id, scope };
  return (
    <TaskListProvider identity={identity} search={search}>
      <TasksScreen workspace={workspace} />
    </TaskListProvider>
  );
}

function withQuery(search: URLSearchParams, name: string, value: string | null): string {
  const next = new URLSearchParams(search);
  if (value === null || value === '') next.delete(name);
  else next.set(name, value);
  const text = next.toString();
  return text ? `?${text}` : '';
}

function FilterBar({ list }: { list: TaskListValue }) {
  const [search, setSearch] = useSearchParams();
  const set = (name: string, value: string) => setSearch(new URLSearchParams(withQuery(search, name, value).slice(1)), { replace: true });
  const select = (name: string, label: string, options: [string, string][]) => (
    <label className="task-filter">
      <span className="visually-hidden">{label}</span>
      <select value={search.get(name) ?? ''} onChange={(e) => set(name, e.target.value)} aria-label={label}>
        {options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
  return (
    <div className="task-filters" role="search">
      <label className="task-search">
        <Search size={14} aria-hidden="true" />
        <input type="search" placeholder="Filter tasks or #number" aria-label="Filter tasks" value={search.get('q') ?? ''} onChange={(e) => set('q', e.target.value)} />
      </label>
      {select('who', 'Assignee', [['', 'Anyone'], ['me', 'Me'], ['nobody', 'Nobody'], ...list.people.map((p): [string, string] => [p.user_id, p.name])])}
      {select('pri', 'Priority', [['', 'Any priority'], ['high', 'High'], ['normal', 'Normal'], ['low', 'Low']])}
      {select('when', 'Due', [['', 'Any time'], ['late', 'Late'], ['week', 'This week'], ['none', 'No due date']])}
      {list.labels.length > 0 && select('label', 'Label', [['', 'Any label'], ...list.labels.map((l): [string, string] => [l.id, l.name])])}
      {select('order', 'Order', [['', 'Board order'], ['due', 'Due date'], ['priority', 'Priority'], ['updated', 'Recently updated'], ['created', 'Newest'], ['title', 'Title A–Z'], ['title-desc', 'Title Z–A']])}
    </div>
  );
}

function ViewTabs({ view }: { view: TaskView }) {
  const { search } = useLocation();
  const { ref = '' } = useParams();
  const params = new URLSearchParams(search);
  return (
    <nav className="task-view-tabs" aria-label="Task views">
      {TASK_VIEWS.map((v) => (
        <Link key={v} to={`/p/${ref}/tasks${withQuery(params, 'view', v === 'list' ? null : v)}`} aria-current={v === view ? 'page' : undefined} className="task-view-tab">
          {VIEW_NAMES[v]}
        </Link>
      ))}
    </nav>
  );
}

function TasksScreen({ workspace }: { workspace: WorkspaceSummary }) {
  const list = useTaskList();
  const [search] = useSearchParams();
  const [flash, setFlash] = useState<string | null>(null);
  const view = viewOf(search);
  const show = (text: string) => {
    setFlash(text);
    window.setTimeout(() => setFlash((current) => (current === text ? null : current)), 4_000);
  };
  let body: ReactNode;
  if (!list || (list.loading && !list.data)) body = <LoadingSpinner label="Loading tasks" />;
  else if (list.data && list.total === 0 && !list.error) body = <EmptyState icon={<CheckSquare size={22} />} title="No tasks yet"><p>Type a task above, or press C, to add the first one.</p></EmptyState>;
  else if (list.data && list.data.tasks.length === 0 && list.total > 0) body = <EmptyState icon={<Search size={22} />} title="Nothing matches"><p>No task matches these filters.</p></EmptyState>;
  else if (list.data) body = <ViewBody view={view} list={list} onError={show} />;
  return (
    <section className="tasks-page" data-page="tasks" data-view={view}>
      <header className="tasks-head">
        <h1>Tasks</h1>
        <span className="muted tasks-workspace">{workspace.name}</span>
        <ViewTabs view={view} />
        {list && <TaskSettingsButton list={list} onMessage={show} />}
      </header>
      {list && (
        <div className="tasks-tools">
          <QuickAddForm list={list} onError={show} onCreated={(title) => show(`Added “${title}”.`)} />
          <FilterBar list={list} />
        </div>
      )}
      {list?.error && (
        <Banner
          className="tasks-error"
          actions={
            <button type="button" className="btn-small" onClick={() => void list.reload()}>
              <RefreshCw size={14} aria-hidden="true" /> Retry
            </button>
          }
        >
          {list.error}
        </Banner>
      )}
      <div className="tasks-body">{body}</div>
      <Toast text={flash} />
    </section>
  );
}

function ViewBody({ view, list, onError }: { view: TaskView; list: TaskListValue; onError(message: string): void }) {
  switch (view) {
    case 'board':
      return <BoardView list={list} onError={onError} />;
    case 'calendar':
      return <CalendarView list={list} onError={onError} />;
    case 'timeline':
      return <TimelineView list={list} onError={onError} />;
    case 'swimlanes':
      return <SwimlanesView list={list} onError={onError} />;
    case 'gantt':
      return <GanttView list={list} onError={onError} />;
    case 'workload':
      return <WorkloadView list={list} onError={onError} />;
    case 'reports':
      return <ReportsView list={list} onError={onError} />;
    default:
      return <ListView list={list} onError={onError} />;
  }
}
