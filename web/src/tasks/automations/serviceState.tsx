/**
 * The service state the settings screens share: one list loaded from the service (the items once
 * loaded, a plain sentence when loading failed, changes the service answered put in place), and
 * one form's submission (busy while it runs, the sentence to show when it failed).
 */
import { useCallback, useEffect, useState } from 'react';
import { isServiceError, UNREADABLE_ERROR_MESSAGE } from '../../service/serviceError';
import { LoadingSpinner } from '../../ui/Spinner';

/** The service's own sentence when it gave one, else the screen's fallback. */
export function serviceMessage(error: unknown, fallback: string): string {
  return isServiceError(error) && error.message && error.message !== UNREADABLE_ERROR_MESSAGE ? error.message : fallback;
}

export interface ServiceList<T> {
  items: T[] | null;
  error: string | null;
  reload(): void;
  /** Puts one changed item in place of the one with its id (or removes it when `next` is null). */
  replace(id: string, next: T | null): void;
  add(item: T): void;
}

export function useServiceList<T extends { id: string }>(load: () => Promise<T[]>, failed: string): ServiceList<T> {
  const [items, setItems] = useState<T[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [round, setRound] = useState(0);

  useEffect(() => {
    let live = true;
    setError(null);
    load().then(
      (loaded) => live && setItems(loaded),
      (reason: unknown) => live && setError(serviceMessage(reason, failed)),
    );
    return () => {
      live = false;
    };
  }, [load, failed, round]);

  const reload = useCallback(() => setRound((n) => n + 1), []);
  const replace = useCallback((id: string, next: T | null) => setItems((now) => now && (next ? now.map((x) => (x.id === id ? next : x)) : now.filter((x) => x.id !== id))), []);
  const add = useCallback((item: T) => setItems((now) => [...(now ?? []), item]), []);
  return { items, error, reload, replace, add };
}

/** While a list loads, a spinner; when it failed, its sentence with Retry. */
export function ListLoadState<T extends { id: string }>({ list, loading }: { list: ServiceList<T>; loading: string }) {
  if (list.error) {
    return (
      <p role="alert" className="automation-error">
        {list.error}{' '}
        <button type="button" className="btn-small" onClick={list.reload}>
          Retry
        </button>
      </p>
    );
  }
  return list.items ? null : <LoadingSpinner label={loading} />;
}

export interface Submission {
  busy: boolean;
  error: string | null;
  /** Runs one submission unless one is running; a failure becomes the service's sentence or `fallback`. */
  run(work: () => Promise<void>, fallback: string): Promise<void>;
  fail(message: string | null): void;
}

export function useSubmission(): Submission {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<void>, fallback: string) => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (reason) {
      setError(serviceMessage(reason, fallback));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, run, fail: setError };
}

export function SubmissionError({ submission }: { submission: Submission }) {
  return submission.error ? (
    <p role="alert" className="automation-error">
      {submission.error}
    </p>
  ) : null;
}
