/**
 * The new-task line at the top of the task views. What is typed is read as a title with
 * `@person`, `!priority`, `#label` and a due date ("friday", "in 3 days"); a preview under the
 * field shows what was read before the task is made. The key "c" (outside text fields and
 * dialogs) puts the cursor here.
 */
import { Plus } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import type { TaskListValue } from './TaskListProvider';
import { parseQuickAdd } from './quickAdd';
import { messageOf } from './views/TaskBits';

export const EMPTY_TITLE = 'Type a title for the task.';

const inTextField = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName));

export function QuickAddForm({ list, onError, onCreated }: { list: TaskListValue; onError(message: string): void; onCreated(title: string): void }) {
  const [line, setLine] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const parsed = useMemo(
    () => parseQuickAdd({ line, people: list.people, labels: list.labels, me: list.me, now: new Date() }),
    [line, list.people, list.labels, list.me],
  );

  useEffect(() => {
    let previous = '';
    const onKey = (event: KeyboardEvent) => {
      const key = event.key.toLowerCase();
      const afterG = previous === 'g';
      previous = key;
      if (key !== 'c' || afterG || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey) return;
      if (inTextField(event.target) || document.querySelector('[role="dialog"][aria-modal="true"], [role="dialog"][data-state="open"]')) return;
      event.preventDefault();
      field.current?.focus();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (parsed.title === '') return onError(EMPTY_TITLE);
    setBusy(true);
    try {
      await list.create({
        title: parsed.title,
        ...(parsed.assigneeId ? { assignee_id: parsed.assigneeId } : {}),
        ...(parsed.priority ? { priority: parsed.priority } : {}),
        ...(parsed.labels.length ? { labels: parsed.labels } : {}),
        ...(parsed.dueAt ? { due_at: parsed.dueAt.toISOString() } : {}),
      });
      setLine('');
      onCreated(parsed.title);
    } catch (error) {
      onError(messageOf(error));
    } finally {
      setBusy(false);
    }
  };

  const person = parsed.assigneeId ? list.person(parsed.assigneeId)?.name ?? (parsed.assigneeId === list.me ? 'You' : null) : null;
  const labelNames = parsed.labels.map((id) => list.labels.find((l) => l.id === id)?.name).filter(Boolean);
  const read = [
    person && `for ${person}`,
    parsed.priority && `${parsed.priority} priority`,
    labelNames.length > 0 && labelNames.map((n) => `#${n}`).join(' '),
    parsed.dueAt && `due ${parsed.dueAt.toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric' })}`,
  ].filter(Boolean);

  return (
    <form className="task-quick-add" onSubmit={(e) => void submit(e)}>
      <Plus size={16} aria-hidden="true" className="task-quick-add-icon" />
      <input
        ref={field}
        value={line}
        onChange={(e) => setLine(e.target.value)}
        placeholder="Add a task: Ship notes @me !high #release friday"
        aria-label="New task"
        aria-describedby="task-quick-add-hint"
        maxLength={10_000}
        disabled={busy}
      />
      <span id="task-quick-add-hint" className="task-quick-add-hint muted" aria-live="polite">
        {line.trim() === '' ? (
          <>
            Press <kbd>C</kbd> to add a task
          </>
        ) : read.length > 0 ? (
          read.join(' · ')
        ) : (
          'Enter to add'
        )}
      </span>
    </form>
  );
}
