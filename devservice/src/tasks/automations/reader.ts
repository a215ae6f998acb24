/**
 * The stand-in reader that turns a sentence into an automation rule. It knows a fixed set of
 * phrasings, reads them the same way every time, and says plainly which part it could not read
 * rather than guessing. A sentence is "When <trigger>, <action>[, then <action>]…", for example
 * `When a task is done, move it to Archive, then tell Ben.` Text in double quotation marks
 * (a comment's words) is taken as written.
 */
import { badRequest, ok, type Result } from '../../http/failure.js';
import { PRIORITIES, type Priority } from '../records.js';

export type RuleTrigger =
  | { kind: 'created' }
  | { kind: 'done' }
  | { kind: 'moved_to'; stage_id: string }
  | { kind: 'assigned_to'; user_id: string }
  | { kind: 'label_added'; label_id: string };

export type RuleAction =
  | { kind: 'assign'; user_id: string | null }
  | { kind: 'due_in_days'; days: number }
  | { kind: 'priority'; value: Priority }
  | { kind: 'add_label'; label_id: string }
  | { kind: 'move_to'; stage_id: string }
  | { kind: 'comment'; text: string }
  | { kind: 'notify'; user_id: string };

export interface Rule {
  when: RuleTrigger;
  then: RuleAction[];
}

/** The names the reader may use: the workspace's stages, labels and people, and the writer. */
export interface ReaderNames {
  stages: { id: string; name: string }[];
  labels: { id: string; name: string }[];
  people: { user_id: string; name: string }[];
  me: string;
}

export const EXAMPLE = 'When a task is done, move it to Done, then tell Ben.';
export const MAX_ACTIONS = 10;

type Read<T> = Result<T>;
const cannot = (part: string, hint: string) =>
  badRequest(`This stand-in reader knows only a few phrasings and could not read "${part}". ${hint}`);

const squeeze = (text: string) => text.trim().replace(/\s+/g, ' ');
const norm = (text: string) => squeeze(text).toLowerCase();

function findStage(names: ReaderNames, text: string): Read<string> {
  const stage = names.stages.find((s) => norm(s.name) === norm(text));
  const known = names.stages.map((s) => s.name).join(', ');
  return stage ? ok(stage.id) : cannot(text, `Name one of this workspace's stages: ${known}.`);
}

function findLabel(names: ReaderNames, text: string): Read<string> {
  const wanted = norm(text.replace(/^#/, '').replace(/^the label /i, ''));
  const label = names.labels.find((l) => norm(l.name) === wanted);
  return label ? ok(label.id) : cannot(text, 'Name a label this workspace has.');
}

function findPerson(names: ReaderNames, text: string): Read<string> {
  const wanted = norm(text.replace(/^@/, ''));
  if (wanted === 'me') return ok(names.me);
  const exact = names.people.find((p) => norm(p.name) === wanted);
  const byWord = names.people.filter((p) => norm(p.name).split(' ').includes(wanted));
  const person = exact ?? (byWord.length === 1 ? byWord[0] : undefined);
  return person ? ok(person.user_id) : cannot(text, 'Name someone who can see these tasks, by their name or first name, or say "me".');
}

function readTrigger(names: ReaderNames, text: string): Read<RuleTrigger> {
  const t = squeeze(text).replace(/^(a|any) task /i, '');
  if (/^(is |gets )?(made|created|added)$/i.test(t)) return ok({ kind: 'created' });
  if (/^(is )?(done|finished|completed)$/i.test(t)) return ok({ kind: 'done' });
  let m = /^(?:moves|is moved) (?:in)?to (.+)$/i.exec(t);
  if (m) {
    const stage = findStage(names, m[1]!);
    return stage.ok ? ok({ kind: 'moved_to', stage_id: stage.value }) : stage;
  }
  m = /^(?:is given|is assigned) to (.+)$/i.exec(t);
  if (m) {
    const person = findPerson(names, m[1]!);
    return person.ok ? ok({ kind: 'assigned_to', user_id: person.value }) : person;
  }
  m = /^(?:gets|is given) (?:the )?label (.+)$/i.exec(t) ?? /^is labelled (.+)$/i.exec(t);
  if (m) {
    const label = findLabel(names, m[1]!);
    return label.ok ? ok({ kind: 'label_added', label_id: label.value }) : label;
  }
  return cannot(text, 'Start with one of: When a task is made, is done, moves to <stage>, is given to <person>, gets the label <label>.');
}

function readDue(text: string): RuleAction | null {
  if (/^today$/i.test(text)) return { kind: 'due_in_days', days: 0 };
  if (/^tomorrow$/i.test(text)) return { kind: 'due_in_days', days: 1 };
  const m = /^in (\d{1,3}) (day|days|week|weeks)$/i.exec(text);
  if (!m) return null;
  const n = Number(m[1]);
  return { kind: 'due_in_days', days: m[2]!.toLowerCase().startsWith('week') ? n * 7 : n };
}

function readAction(names: ReaderNames, text: string, quoted: readonly string[]): Read<RuleAction> {
  const t = squeeze(text);
  const comment = /^(?:comment|add a comment|leave a comment)(?: saying)? ?\u0000(\d+)\u0000$/i.exec(t);
  if (comment) return ok({ kind: 'comment', text: quoted[Number(comment[1])]! });
  if (/^(take it off whoever has it|unassign it|give it to nobody)$/i.test(t)) return ok({ kind: 'assign', user_id: null });
  let m = /^(?:give it to|assign it to) (.+)$/i.exec(t);
  if (m) {
    const person = findPerson(names, m[1]!);
    return person.ok ? ok({ kind: 'assign', user_id: person.value }) : person;
  }
  m = /^make it due (.+)$/i.exec(t);
  const due = m ? readDue(m[1]!) : null;
  if (due) return ok(due);
  m = /^(?:set the priority to|set its priority to|make it) (\w+)(?: priority)?$/i.exec(t);
  const priority = m?.[1]?.toLowerCase();
  if (priority && (PRIORITIES as readonly string[]).includes(priority)) return ok({ kind: 'priority', value: priority as Priority });
  m = /^(?:add the label|add label|label it) (.+)$/i.exec(t);
  if (m) {
    const label = findLabel(names, m[1]!);
    return label.ok ? ok({ kind: 'add_label', label_id: label.value }) : label;
  }
  m = /^move it (?:in)?to (.+)$/i.exec(t);
  if (m) {
    const stage = findStage(names, m[1]!);
    return stage.ok ? ok({ kind: 'move_to', stage_id: stage.value }) : stage;
  }
  m = /^(?:tell|notify) (.+)$/i.exec(t);
  if (m) {
    const person = findPerson(names, m[1]!);
    return person.ok ? ok({ kind: 'notify', user_id: person.value }) : person;
  }
  return cannot(text.replace(/\u0000(\d+)\u0000/g, (_all, i: string) => `"${quoted[Number(i)]}"`), `Actions it knows: give it to <person>, take it off whoever has it, make it due today or in <n> days, set the priority to <priority>, add the label <label>, move it to <stage>, comment "<words>", tell <person>. For example: ${EXAMPLE}`);
}

export function readRule(sentence: string, names: ReaderNames): Read<Rule> {
  // Quoted words are set aside first, so their commas and "then"s are not read as the sentence's.
  const quoted: string[] = [];
  const plain = sentence.replace(/[“”]/g, '"').replace(/"([^"]*)"/g, (_all, words: string) => `\u0000${quoted.push(words) - 1}\u0000`);
  if (plain.includes('"')) return cannot(sentence.trim(), 'Close the quotation marks around a comment.');
  const body = plain.trim().replace(/[.!]$/, '');
  const start = /^(?:when|whenever|if)\s+/i.exec(body);
  if (!start) return cannot(sentence.trim(), `Start with "When", for example: ${EXAMPLE}`);
  const rest = body.slice(start[0].length);
  const split = /,|\s+then\s+/i.exec(rest);
  if (!split) return cannot(sentence.trim(), `Put a comma between what happens and what to do, for example: ${EXAMPLE}`);
  const trigger = readTrigger(names, rest.slice(0, split.index));
  if (!trigger.ok) return trigger;
  const parts = rest
    .slice(split.index + split[0].length)
    .split(/\s*,\s*(?:then\s+|and\s+)?|\s+then\s+|\s+and\s+/i)
    .map((p) => p.trim().replace(/^(?:then|and)\s+/i, ''))
    .filter((p) => p !== '');
  if (parts.length === 0) return cannot(sentence.trim(), `Say what to do after the comma, for example: ${EXAMPLE}`);
  if (parts.length > MAX_ACTIONS) return badRequest(`A rule can do at most ${MAX_ACTIONS} things.`);
  const actions: RuleAction[] = [];
  for (const part of parts) {
    const action = readAction(names, part, quoted);
    if (!action.ok) return action;
    actions.push(action.value);
  }
  return ok({ when: trigger.value, then: actions });
}
