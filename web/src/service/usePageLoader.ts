/**
 * Read-only data for a page: loads when the dependencies change and on `reload()`. A run that a
 * newer one overtook is aborted and its result dropped, so a slow old answer never replaces a
 * newer one.
 */
import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { toServiceError, type ServiceError } from './serviceError';

export interface PageLoad<T> {
  data: T | undefined;
  error: ServiceError | null;
  loading: boolean;
  reload(): void;
}

export function usePageLoader<T>(load: (signal: AbortSignal) => Promise<T>, deps: DependencyList): PageLoad<T> {
  const [data, setData] = useState<T | undefined>(undefined);
  const [error, setError] = useState<ServiceError | null>(null);
  const [loading, setLoading] = useState(true);
  const [reloads, setReloads] = useState(0);
  const loadRef = useRef(load);
  loadRef.current = load;

  useEffect(() => {
    const controller = new AbortController();
    setLoading(true);
    loadRef.current(controller.signal).then(
      (result) => {
        if (controller.signal.aborted) return;
        setData(result);
        setError(null);
        setLoading(false);
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setError(toServiceError(failure));
        setLoading(false);
      },
    );
    return () => controller.abort();
    // The caller's dependencies decide when to load again; `load` itself is read fresh each run.
  }, [...deps, reloads]);

  const reload = useCallback(() => setReloads((count) => count + 1), []);
  return { data, error, loading, reload };
}
