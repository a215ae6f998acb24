/**
 * The body of a dialog that acts on people chosen with the picker (start a chat, add people):
 * the workspace's people loaded when it opens, the picker, any further fields, the service's
 * refusal in its own words, and Cancel beside the main action. What the user chose stays when
 * the action fails, so they can change it or try again.
 */
import { useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { DialogActions } from '../ui/Dialog';
import { PeoplePicker } from './PeoplePicker';
import type { PickerPerson } from './peoplePicker';
import { useWorkspacePeople } from './useWorkspacePeople';

export interface PeopleFormProps {
  me: string;
  /** The workspace's short id and the Space scope of the screen. */
  project: string;
  scope: string | null;
  pickerLabel: string;
  exclude?: readonly string[];
  online?: ReadonlySet<string>;
  submitLabel(chosen: readonly PickerPerson[]): string;
  /** Fields after the picker (a group's name), given the people chosen so far. */
  extra?(chosen: readonly PickerPerson[], busy: boolean): ReactNode;
  /** Does the action; answers null when it worked, or the sentence to show. */
  onSubmit(chosen: PickerPerson[]): Promise<string | null>;
  onCancel(): void;
}

export function PeopleForm(props: PeopleFormProps) {
  const { people, error: loadError, retry } = useWorkspacePeople(props.project, props.scope);
  const [chosen, setChosen] = useState<PickerPerson[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || chosen.length === 0) return;
    setBusy(true);
    setError(null);
    const problem = await props.onSubmit(chosen);
    // A dialog closed meanwhile (or closed by the success itself) has nothing left to show.
    if (!mounted.current) return;
    setBusy(false);
    setError(problem);
  };

  return (
    <form className="people-form" onSubmit={(event) => void submit(event)} aria-busy={busy}>
      <PeoplePicker
        people={people}
        loadError={loadError}
        onRetry={retry}
        me={props.me}
        exclude={props.exclude}
        chosen={chosen}
        onChosenChange={(next) => {
          setChosen(next);
          setError(null);
        }}
        label={props.pickerLabel}
        disabled={busy}
        online={props.online}
        autoFocus
      />
      {props.extra?.(chosen, busy)}
      {error && (
        <p className="people-form-error" role="alert">
          {error}
        </p>
      )}
      <DialogActions>
        <button type="button" onClick={props.onCancel}>
          Cancel
        </button>
        {/* Not disabled while working: the button keeps the focus through a failure. */}
        <button type="submit" className="primary" disabled={chosen.length === 0} aria-disabled={busy || undefined}>
          {props.submitLabel(chosen)}
        </button>
      </DialogActions>
    </form>
  );
}
