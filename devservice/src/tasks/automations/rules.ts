/**
 * A workspace's automation rules: the words someone wrote, the rule read from them, and whether
 * it is on. A rule acts with the rights of whoever made it; only they, or an owner or admin of
 * the workspace, may change or remove it.
 */
import { randomUUID } from 'node:crypto';
import { nowIso, type Db } from '../../db/database.js';
import { badRequest, forbidden, notFound, ok, type Result } from '../../http/failure.js';
import { membershipIn, type Membership, type ProjectRow } from '../../workspaces/access.js';
import { peopleOfArea } from '../../workspaces/people.js';
import { isUuid } from '../../workspaces/refs.js';
import { labelsOf, stagesOf } from '../records.js';
import type { ReaderNames, Rule } from './reader.js';

export interface AutomationRow {
  id: string;
  project_id: string;
  text: string;
  rule: string;
  active: number;
  created_by: string;
  created_at: string;
}

export const AUTOMATION_NOT_FOUND = 'We could not find that automation.';

/** The stages, labels and people a member may name in a rule. */
export function readerNames(db: Db, membership: Membership, userId: string): ReaderNames {
  // Everyone who can see some area the member sees: a rule on a Space's tasks may name its people.
  const spaces = membership.spaces.map((s) => ({ kind: 'space', id: s.id, name: s.name }) as const);
  const areas = membership.mainAccess ? [{ kind: 'main' } as const, ...spaces] : spaces;
  const people = new Map(areas.flatMap((area) => peopleOfArea(db, membership, area)).map((p) => [p.user_id, { user_id: p.user_id, name: p.name }]));
  return {
    stages: stagesOf(db, membership.project.id).map((s) => ({ id: s.id, name: s.name })),
    labels: labelsOf(db, membership.project.id),
    people: [...people.values()],
    me: userId,
  };
}

/** Every stage, label and person the rule names must be one the member may name. */
function checkNames(rule: Rule, names: ReaderNames): Result<Rule> {
  const stages = new Set(names.stages.map((s) => s.id));
  const labels = new Set(names.labels.map((l) => l.id));
  const people = new Set(names.people.map((p) => p.user_id));
  for (const part of [rule.when, ...rule.then]) {
    if ('stage_id' in part && !stages.has(part.stage_id)) return badRequest('The rule names a stage this workspace does not have.');
    if ('label_id' in part && !labels.has(part.label_id)) return badRequest('The rule names a label this workspace does not have.');
    if ('user_id' in part && part.user_id !== null && !people.has(part.user_id)) return badRequest('The rule names someone who cannot see these tasks.');
  }
  return ok(rule);
}

export const automationRecord = (row: AutomationRow, canChange: boolean) => ({
  id: row.id,
  text: row.text,
  rule: JSON.parse(row.rule) as Rule,
  active: row.active === 1,
  created_by: row.created_by,
  created_at: row.created_at,
  can_change: canChange,
});

const mayChange = (membership: Membership, row: AutomationRow, userId: string) =>
  row.created_by === userId || membership.role === 'owner' || membership.role === 'admin';

export function listAutomations(db: Db, membership: Membership, userId: string) {
  const rows = db.prepare('SELECT * FROM task_automations WHERE project_id = ? ORDER BY created_at, id').all(membership.project.id) as AutomationRow[];
  return rows.map((row) => automationRecord(row, mayChange(membership, row, userId)));
}

export function addAutomation(db: Db, membership: Membership, userId: string, text: string, rule: Rule) {
  const checked = checkNames(rule, readerNames(db, membership, userId));
  if (!checked.ok) return checked;
  const id = randomUUID();
  db.prepare('INSERT INTO task_automations (id, project_id, text, rule, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?)').run(
    id, membership.project.id, text.trim(), JSON.stringify(checked.value), userId, nowIso(),
  );
  return ok(automationRecord(db.prepare('SELECT * FROM task_automations WHERE id = ?').get(id) as AutomationRow, true));
}

/** An automation the caller may change (`action` names what they try, for the refusal). */
export function changeableAutomation(db: Db, id: string, userId: string, action: 'change' | 'remove'): Result<AutomationRow> {
  const row = isUuid(id) ? (db.prepare('SELECT * FROM task_automations WHERE id = ?').get(id.toLowerCase()) as AutomationRow | undefined) : undefined;
  const project = row ? (db.prepare('SELECT * FROM projects WHERE id = ?').get(row.project_id) as ProjectRow) : undefined;
  const membership = row && project && !project.deleted_at ? membershipIn(db, project, userId) : null;
  if (!row || !membership) return notFound(AUTOMATION_NOT_FOUND);
  return mayChange(membership, row, userId) ? ok(row) : forbidden(`Only whoever made it, or an owner, can ${action} it.`);
}

export function setAutomationActive(db: Db, row: AutomationRow, active: boolean) {
  db.prepare('UPDATE task_automations SET active = ? WHERE id = ?').run(active ? 1 : 0, row.id);
  return automationRecord({ ...row, active: active ? 1 : 0 }, true);
}

export function deleteAutomation(db: Db, row: AutomationRow): void {
  db.prepare('DELETE FROM task_automations WHERE id = ?').run(row.id);
}

/** The rules that are on in a workspace. */
export function activeRules(db: Db, projectId: string): AutomationRow[] {
  return db.prepare('SELECT * FROM task_automations WHERE project_id = ? AND active = 1 ORDER BY created_at, id').all(projectId) as AutomationRow[];
}
