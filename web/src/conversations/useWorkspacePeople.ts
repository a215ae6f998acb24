/**
 * The people of a workspace area for the people picker, loaded when a picker opens, with the
 * service's sentence when they cannot be, and a way to try again.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { isAbort, isServiceError, UNREACHABLE_MESSAGE } from '../service/serviceError';
import { MESSAGE_PAGE_TIMEOUT_MS, timeoutSignal } from '../service/timeouts';
import { listPeople, type WorkspaceMember } from '../service/workspaces';
import type { PickerPerson } from './peoplePicker';

export const PEOPLE_NOT_LOADED = 'Could not load the people of this workspace.';

/** The entries that can be written to: people (agents and other kinds are left out). */
export function pickablePeople(members: readonly WorkspaceMember[]): PickerPerson[] {
  return members.filter((m) => m.kind === 'person').map((m) => ({ id: m.user_id, name: m.name, avatar_url: m.avatar_url }));
}

function problemOf(error: unknown): string {
  if (isServiceError(error)) return error.status === 0 ? UNREACHABLE_MESSAGE : error.message;
  return isAbort(error) ? UNREACHABLE_MESSAGE : PEOPLE_NOT_LOADED;
}

export function useWorkspacePeople(project: string, scope: string | null) {
  const [people, setPeople] = useState<PickerPerson[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);

  const load = useCallback(async () => {
    const mine = ++generation.current;
    setError(null);
    setPeople(null);
    try {
      const members = await listPeople(project, scope, timeoutSignal(MESSAGE_PAGE_TIMEOUT_MS));
      if (mine === generation.current) setPeople(pickablePeople(members));
    } catch (failure) {
      if (mine === generation.current) setError(problemOf(failure));
    }
  }, [project, scope]);

  useEffect(() => {
    void load();
    return () => {
      generation.current++;
    };
  }, [load]);

  return { people, error, retry: () => void load() };
}
