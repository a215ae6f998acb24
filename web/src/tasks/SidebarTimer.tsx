/**
 * The running timer in the sidebar: what it runs on, how long so far (ticking each second) and
 * a stop button. Inside a workspace, with no timer running, one tap starts a timer without a task.
 */
import { Play, Square } from 'lucide-react';
import { useOptionalTimeTracking, useSecondTick, type TimeTrackingValue } from './TimeTrackingProvider';
import { entryLabel, entryLength, formatClock } from './timeRules';
import './time.css';

export function SidebarTimer({ workspaceRef }: { workspaceRef: string | null }) {
  const tracking = useOptionalTimeTracking();
  // Frames shown without a time provider (some tests) simply have no timer.
  return tracking ? <Timer tracking={tracking} workspaceRef={workspaceRef} /> : null;
}

function Timer({ tracking, workspaceRef }: { tracking: TimeTrackingValue; workspaceRef: string | null }) {
  const { running, start, stop } = tracking;
  const now = useSecondTick(running !== null);
  if (!running) {
    if (!workspaceRef) return null;
    return (
      <button type="button" className="ghost btn-small btn-block sidebar-timer-start" onClick={() => void start({ project: workspaceRef })}>
        <Play size={16} aria-hidden /> Start a timer
      </button>
    );
  }
  const label = entryLabel(running);
  return (
    <div className="sidebar-timer" role="status" aria-label="Running timer">
      <span className="sidebar-timer-dot" aria-hidden />
      <span className="sidebar-timer-label" title={label}>
        {label}
      </span>
      <span className="sidebar-timer-clock" data-testid="timer-clock">
        {formatClock(entryLength(running, now))}
      </span>
      <button type="button" className="btn-icon btn-small ghost" aria-label="Stop the timer" onClick={() => void stop()}>
        <Square size={16} aria-hidden />
      </button>
    </div>
  );
}
