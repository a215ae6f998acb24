/**
 * The people picker's rules: who may be offered for a search, and what request the people
 * chosen make (one person: a direct message; several: a group; or people added to a group).
 */

export interface PickerPerson {
  id: string;
  name: string;
  avatar_url: string | null;
}

/** The service takes at most this many people in one request. */
export const MAX_PEOPLE_PER_REQUEST = 200;
/** The longest group name the service keeps. */
export const MAX_GROUP_NAME = 100;

export const CHOOSE_SOMEONE = 'Choose at least one person.';
export const TOO_MANY_PEOPLE = `Choose at most ${MAX_PEOPLE_PER_REQUEST} people at a time.`;
export const GROUP_NAME_TOO_LONG = `A group name can be at most ${MAX_GROUP_NAME} characters.`;

/** Lower case without accents, so "zoe" finds "Zoë" and "ZOE". */
export function foldText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}+/gu, '').toLowerCase();
}

const wordsOf = (text: string): string[] => foldText(text).split(/[^\p{L}\p{N}]+/u).filter(Boolean);

/**
 * How well `name` answers `query`: 0 when the whole name starts with it, 1 when every word of
 * the query starts a word of the name, null when it does not match. An empty query matches all.
 */
export function matchRank(name: string, query: string): number | null {
  const wanted = wordsOf(query);
  if (wanted.length === 0) return 1;
  const words = wordsOf(name);
  if (words.join(' ').startsWith(wanted.join(' '))) return 0;
  return wanted.every((w) => words.some((word) => word.startsWith(w))) ? 1 : null;
}

export interface OfferInput {
  /** The signed-in user, who is never offered. */
  me: string;
  /** People already chosen in the picker. */
  chosen: readonly PickerPerson[];
  /** People who are in the chat already (adding to a group). */
  exclude?: readonly string[];
  query: string;
}

/**
 * The people to offer for a search: everyone else who is not chosen or in the chat already and
 * whose name matches; names that start with the query first, then by name.
 */
export function offeredPeople(people: readonly PickerPerson[], input: OfferInput): PickerPerson[] {
  const left = new Set([input.me, ...input.chosen.map((p) => p.id), ...(input.exclude ?? [])].map((id) => id.toLowerCase()));
  const seen = new Set<string>();
  const ranked: { person: PickerPerson; rank: number; key: string }[] = [];
  for (const person of people) {
    const id = person.id.toLowerCase();
    if (left.has(id) || seen.has(id)) continue;
    seen.add(id);
    const rank = matchRank(person.name, input.query);
    if (rank !== null) ranked.push({ person, rank, key: foldText(person.name) });
  }
  ranked.sort((a, b) => a.rank - b.rank || a.key.localeCompare(b.key) || a.person.id.localeCompare(b.person.id));
  return ranked.map((r) => r.person);
}

const firstName = (person: PickerPerson): string => person.name.trim().split(/\s+/)[0] || 'Someone';

/** A group's name when its creator gives none: "Ben, Cleo and Dev", "Ben, Cleo, Dev and 2 others". */
export function defaultGroupName(chosen: readonly PickerPerson[]): string {
  const names = chosen.map(firstName);
  if (names.length <= 3) return names.length <= 1 ? (names[0] ?? '') : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
  const rest = names.length - 3;
  return `${names.slice(0, 3).join(', ')} and ${rest} ${rest === 1 ? 'other' : 'others'}`;
}

export type NewChatRequest =
  | { kind: 'direct'; member_ids: string[] }
  | { kind: 'group'; name: string; member_ids: string[] };

export type PickOutcome<T> = { ok: true; value: T } | { ok: false; reason: string };

function countProblem(chosen: readonly PickerPerson[]): string | null {
  if (chosen.length === 0) return CHOOSE_SOMEONE;
  if (chosen.length > MAX_PEOPLE_PER_REQUEST) return TOO_MANY_PEOPLE;
  return null;
}

/**
 * The new chat the people chosen make: one person is a direct message (a group name typed
 * earlier does not turn it into a group); several are a group, named as typed or after them.
 */
export function newChatRequest(chosen: readonly PickerPerson[], groupName: string): PickOutcome<NewChatRequest> {
  const problem = countProblem(chosen);
  if (problem) return { ok: false, reason: problem };
  const member_ids = chosen.map((p) => p.id);
  if (chosen.length === 1) return { ok: true, value: { kind: 'direct', member_ids } };
  const typed = groupName.trim();
  if (typed.length > MAX_GROUP_NAME) return { ok: false, reason: GROUP_NAME_TOO_LONG };
  const name = typed || defaultGroupName(chosen).slice(0, MAX_GROUP_NAME);
  return { ok: true, value: { kind: 'group', name, member_ids } };
}

/** The people to add to a group. */
export function addMembersRequest(chosen: readonly PickerPerson[]): PickOutcome<{ add: string[] }> {
  const problem = countProblem(chosen);
  return problem ? { ok: false, reason: problem } : { ok: true, value: { add: chosen.map((p) => p.id) } };
}

/** The label of the dialog's main button for what the choice makes. */
export function startLabel(chosenCount: number): string {
  if (chosenCount >= 2) return 'Create group';
  return chosenCount === 1 ? 'Open direct message' : 'Start chat';
}

/**
 * The option the up and down arrows move to in a list of `count`, wrapping at either end (null:
 * not an arrow). Home and End stay with the search field's text.
 */
export function movedActive(current: number, count: number, key: string): number | null {
  if (key !== 'ArrowDown' && key !== 'ArrowUp') return null;
  if (count === 0) return -1;
  if (key === 'ArrowDown') return current < 0 ? 0 : (current + 1) % count;
  return current <= 0 ? count - 1 : current - 1;
}
