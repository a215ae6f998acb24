/**
 * Choosing people by name: a search field that filters the workspace's people, the matches
 * below it, and the people chosen as removable chips. The focus stays in the search field: the
 * arrows move through the matches, Enter picks one, Backspace in an empty field takes the last
 * chip back; each chip's remove button is reachable with Tab.
 */
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Search, X } from 'lucide-react';
import { Avatar } from '../ui/Avatar';
import { movedActive, offeredPeople, type PickerPerson } from './peoplePicker';
import './chatPeople.css';

export interface PeoplePickerProps {
  /** The workspace's people; null while they load. */
  people: PickerPerson[] | null;
  loadError: string | null;
  onRetry(): void;
  me: string;
  /** People who are in the chat already and so cannot be chosen. */
  exclude?: readonly string[];
  chosen: PickerPerson[];
  onChosenChange(chosen: PickerPerson[]): void;
  /** What the field is for, read out with it ("To", "Add"). */
  label: string;
  /** While the dialog works on a choice nothing can be picked or removed; the focus stays put. */
  disabled?: boolean;
  /** Online people get a presence dot. */
  online?: ReadonlySet<string>;
  /** Focus the search field when the picker appears (in a dialog that has just opened). */
  autoFocus?: boolean;
}

function Status({ props, query, offered }: { props: PeoplePickerProps; query: string; offered: number }) {
  if (props.loadError) {
    return (
      <p className="people-picker-note error" role="alert">
        {props.loadError}{' '}
        <button type="button" className="link-button" onClick={props.onRetry}>
          Try again
        </button>
      </p>
    );
  }
  if (props.people === null) return <p className="people-picker-note">Loading people…</p>;
  if (offered > 0) return null;
  if (query.trim()) return <p className="people-picker-note">No one here matches “{query.trim()}”.</p>;
  return <p className="people-picker-note">{props.chosen.length > 0 ? 'Everyone here is chosen.' : 'There is no one else here to add.'}</p>;
}

export function PeoplePicker(props: PeoplePickerProps) {
  const { people, me, exclude, chosen, onChosenChange, label, disabled, online, autoFocus } = props;
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(-1);
  const input = useRef<HTMLInputElement>(null);
  const ids = useId();
  const offered = useMemo(() => offeredPeople(people ?? [], { me, chosen, exclude, query }), [people, me, chosen, exclude, query]);
  const current = active >= 0 && active < offered.length ? active : -1;
  const optionId = (index: number) => `${ids}-option-${index}`;

  const activeId = current >= 0 ? optionId(current) : undefined;
  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeId]);

  const pick = (person: PickerPerson) => {
    if (disabled) return;
    onChosenChange([...chosen, person]);
    setQuery('');
    setActive(-1);
    input.current?.focus();
  };
  const remove = (person: PickerPerson) => {
    onChosenChange(chosen.filter((p) => p.id !== person.id));
    input.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const moved = movedActive(current, offered.length, event.key);
    if (moved !== null) {
      event.preventDefault();
      setActive(moved);
    } else if (event.key === 'Enter' && current >= 0) {
      // Picking a match; with no match highlighted Enter goes on to the dialog's main action.
      event.preventDefault();
      pick(offered[current]!);
    } else if (event.key === 'Backspace' && query === '' && chosen.length > 0 && !disabled) {
      event.preventDefault();
      onChosenChange(chosen.slice(0, -1));
    }
  };

  return (
    <div className="people-picker">
      <div className="people-picker-field" onClick={() => input.current?.focus()}>
        <label className="people-picker-label" htmlFor={`${ids}-search`}>
          {label}
        </label>
        {chosen.length > 0 && (
          <ul className="people-chips" aria-label="Chosen people">
            {chosen.map((person) => (
              <li key={person.id} className="person-chip">
                <Avatar name={person.name} url={person.avatar_url} size="xs" />
                <span className="person-chip-name">{person.name}</span>
                <button type="button" className="ghost btn-icon person-chip-remove" aria-label={`Remove ${person.name}`} disabled={disabled} onClick={() => remove(person)}>
                  <X size={14} aria-hidden="true" />
                </button>
              </li>
            ))}
          </ul>
        )}
        <span className="people-picker-search">
          <Search size={16} aria-hidden="true" />
          <input
            ref={input}
            id={`${ids}-search`}
            type="text"
            role="combobox"
            aria-autocomplete="list"
            aria-expanded={offered.length > 0}
            aria-controls={`${ids}-list`}
            aria-activedescendant={activeId}
            placeholder={chosen.length > 0 ? 'Add someone else' : 'Search by name'}
            autoComplete="off"
            autoFocus={autoFocus}
            spellCheck={false}
            value={query}
            readOnly={disabled}
            onChange={(event) => {
              setQuery(event.target.value);
              // Typing highlights the best match so Enter takes it; an empty field leaves Enter to the dialog.
              setActive(event.target.value.trim() ? 0 : -1);
            }}
            onKeyDown={onKeyDown}
          />
        </span>
      </div>
      <ul id={`${ids}-list`} role="listbox" aria-label="People" className="people-options">
        {offered.map((person, index) => (
          <li
            key={person.id}
            id={optionId(index)}
            role="option"
            aria-selected={index === current}
            className={index === current ? 'people-option active' : 'people-option'}
            // The search field keeps the focus while a match is clicked.
            onMouseDown={(event) => event.preventDefault()}
            onMouseMove={() => index !== current && setActive(index)}
            onClick={() => pick(person)}
          >
            <Avatar name={person.name} url={person.avatar_url} size="sm" online={online ? online.has(person.id) : undefined} />
            <span className="people-option-name">{person.name}</span>
          </li>
        ))}
      </ul>
      <div aria-live="polite">
        <Status props={props} query={query} offered={offered.length} />
      </div>
    </div>
  );
}
