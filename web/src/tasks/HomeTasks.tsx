/**
 * The workspace home's "Your tasks" card: the signed-in user's open tasks of the home's scope,
 * soonest due first, read from the task store like every task view.
 */
import { useMemo } from 'react';
import { Link } from 'react-router';
import { SECTION_ICONS } from '../workspaces/sectionIcons';
import type { WorkspaceSummary } from '../workspaces/workspaceTypes';
import { HomeCard, HomeCardNote } from '../workspaceHome/HomeCard';
import { TaskListProvider, useTaskList } from './TaskListProvider';
import { taskLabel } from './taskRules';
import { DueChip, PriorityChip } from './views/TaskBits';
import './tasks.css';

export const HOME_TASKS_SHOWN = 6;

function MyTasks({ tasksHref }: { tasksHref: string }) {
  const list = useTaskList();
  const open = (list?.data?.tasks ?? []).filter((t) => !list?.doneStages.has(t.stage_id ?? ''));
  let content;
  if (!list || (list.loading && !list.data)) content = <HomeCardNote>Loading your tasks…</HomeCardNote>;
  else if (list.error) content = <HomeCardNote>{list.error}</HomeCardNote>;
  else if (open.length === 0) content = <HomeCardNote>Nothing is waiting for you here.</HomeCardNote>;
  else
    content = (
      <ul className="task-rows home-tasks">
        {open.slice(0, HOME_TASKS_SHOWN).map((task) => (
          <li key={task.id} className="task-line" data-task-id={task.id}>
            <span className="task-key">{taskLabel(task)}</span>
            <span className="task-line-title">{task.title}</span>
            <PriorityChip priority={task.priority} />
            <DueChip task={task} list={list} />
          </li>
        ))}
      </ul>
    );
  return (
    <HomeCard icon={SECTION_ICONS.tasks} title="Your tasks" action={<Link to={tasksHref}>{open.length > HOME_TASKS_SHOWN ? `All ${open.length}` : 'Open tasks'}</Link>}>
      {content}
    </HomeCard>
  );
}

export default function HomeTasks({ account, workspace, scope, tasksHref }: { account: string; workspace: WorkspaceSummary; scope: string | null; tasksHref: string }) {
  const identity = useMemo(
    () => ({ account, project: workspace.id, projectKey: workspace.short_id, scope: scope || 'all' }),
    [account, workspace.id, workspace.short_id, scope],
  );
  const search = useMemo(() => new URLSearchParams({ who: 'me', order: 'due' }), []);
  return (
    <TaskListProvider identity={identity} search={search}>
      <MyTasks tasksHref={tasksHref} />
    </TaskListProvider>
  );
}
