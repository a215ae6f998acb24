/**
 * Runs a workspace's rules on what happened to its tasks, after the change that caused it has
 * committed. Each rule runs in a transaction of its own, with the rights of whoever made it (a
 * rule whose maker can no longer see the task does nothing). What a rule does does not set off
 * further rules, so two rules can never keep answering each other.
 */
import type { Db } from '../../db/database.js';
import { inTransaction } from '../../chat/transaction.js';
import { ok, type Result } from '../../http/failure.js';
import { busOf, type Delivery } from '../../realtime/bus.js';
import { memberSeesArea } from '../../workspaces/access.js';
import { taskFor, type TaskPlace } from '../access.js';
import { addComment } from '../comments.js';
import { moveTask, updateTask } from '../operations.js';
import { taskRecord } from '../records.js';
import type { Trigger } from '../triggers.js';
import type { Rule, RuleAction, RuleTrigger } from './reader.js';
import { activeRules, type AutomationRow } from './rules.js';

export function matches(when: RuleTrigger, trigger: Trigger): boolean {
  switch (when.kind) {
    case 'created':
    case 'done':
      return trigger.kind === when.kind;
    case 'moved_to':
      return trigger.kind === 'moved_to' && trigger.stage_id === when.stage_id;
    case 'assigned_to':
      return trigger.kind === 'assigned_to' && trigger.user_id === when.user_id;
    case 'label_added':
      return trigger.kind === 'label_added' && trigger.label_id === when.label_id;
  }
}

/** 17:00 UTC, `days` days from today. */
function dueIn(days: number): string {
  const now = new Date();
  return new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() + days, 17)).toISOString();
}

function act(db: Db, place: TaskPlace, action: RuleAction, rule: AutomationRow): Result<Delivery[]> {
  const { row } = place;
  const changed = (result: ReturnType<typeof updateTask>) => (result.ok ? ok(result.value.deliveries) : result);
  switch (action.kind) {
    case 'assign':
      return changed(updateTask(db, place, { assignee_id: action.user_id }));
    case 'due_in_days':
      return changed(updateTask(db, place, { due_at: dueIn(action.days) }));
    case 'priority':
      return changed(updateTask(db, place, { priority: action.value }));
    case 'add_label':
      return changed(updateTask(db, place, { labels: [...taskRecord(row).labels, action.label_id] }));
    case 'move_to':
      return changed(moveTask(db, place, action.stage_id, null));
    case 'comment':
      return ok([addComment(db, row, null, action.text).delivery]);
    case 'notify': {
      if (!memberSeesArea(db, place.membership.project, action.user_id, row.space_id)) return ok([]);
      const event = {
        type: 'notification.created',
        kind: 'task',
        title: row.title,
        body: `An automation: ${rule.text}`,
        url: `/p/${place.membership.project.short_id}/tasks?task=${row.id}`,
        sound: false,
      };
      return ok([{ to: [action.user_id], event }]);
    }
  }
}

/** Runs one rule on one task; answers what to announce. */
function runRule(db: Db, rule: AutomationRow, taskId: string): Result<Delivery[]> {
  const deliveries: Delivery[] = [];
  const parsed = JSON.parse(rule.rule) as Rule;
  for (const action of parsed.then) {
    // Read again before each action, so it sees what the ones before it did.
    const place = taskFor(db, taskId, rule.created_by);
    if (!place.ok) return place;
    const done = act(db, place.value, action, rule);
    if (!done.ok) return done;
    deliveries.push(...done.value);
  }
  return ok(deliveries);
}

export class AutomationRunner {
  constructor(private readonly db: Db) {}

  /** Runs every matching rule on each trigger; a rule that fails changes nothing. */
  run(triggers: readonly Trigger[]): void {
    for (const trigger of triggers) {
      for (const rule of activeRules(this.db, trigger.projectId)) {
        if (!matches((JSON.parse(rule.rule) as Rule).when, trigger)) continue;
        try {
          const result = inTransaction(this.db, () => runRule(this.db, rule, trigger.taskId));
          if (result.ok) busOf(this.db).publish(...result.value);
          else console.error(`Automation ${rule.id} did nothing on task ${trigger.taskId}: ${result.failure.message}`);
        } catch (error) {
          console.error(`Automation ${rule.id} failed on task ${trigger.taskId}.`, error);
        }
      }
    }
  }
}
