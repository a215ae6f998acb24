/**
 * One tap on a task row: start a timer on this task (stopping any other), or stop it when it is
 * the one running. Nothing shows where no time provider is above (views shown on their own).
 */
import { Play, Square } from 'lucide-react';
import type { Task } from '../../stores/taskStore/taskTypes';
import { useOptionalTimeTracking } from '../TimeTrackingProvider';

export function TimerButton({ task, projectKey }: { task: Task; projectKey: string }) {
  const tracking = useOptionalTimeTracking();
  if (!tracking) return null;
  const mine = tracking.running?.task_id === task.id;
  const title = task.title || 'this task';
  return (
    <button
      type="button"
      className={`btn-icon btn-small ghost task-timer${mine ? ' task-timer-running' : ''}`}
      aria-label={mine ? `Stop the timer on ${title}` : `Start a timer on ${title}`}
      aria-pressed={mine}
      onClick={() => void (mine ? tracking.stop() : tracking.start({ project: projectKey, taskId: task.id, taskTitle: task.title }))}
    >
      {mine ? <Square size={16} aria-hidden /> : <Play size={16} aria-hidden />}
    </button>
  );
}
